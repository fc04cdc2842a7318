// One hand-over of the picked files as an object that its progress dialog listens to: each step
// is published as one progress map.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kv::photo_selection::handover {

namespace progress_key {
inline const QString current = QStringLiteral("current");
inline const QString total = QStringLiteral("total");
inline const QString status = QStringLiteral("status");
inline const QString successCount = QStringLiteral("successCount");
inline const QString failCount = QStringLiteral("failCount");
// Album hand-overs only.
inline const QString totalFiles = QStringLiteral("totalFiles");
inline const QString existingFiles = QStringLiteral("existingFiles");
} // namespace progress_key

struct Progress {
    int current = 0;
    int total = 0;
    QString status;
    int successCount = 0;
    int failCount = 0;
    std::optional<int> totalFiles = std::nullopt;
    std::optional<int> existingFiles = std::nullopt;

    QVariantMap toMap() const;
    // Missing or mistyped keys read as 0 or "".
    static Progress fromMap(const QVariantMap& map);
};

class HandOverRun : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void publish(const Progress& progress);
    // The latest map published; empty before the first.
    const QVariantMap& latest() const { return m_latest; }

Q_SIGNALS:
    void progressed(const QVariantMap& progress);

private:
    QVariantMap m_latest;
};

} // namespace kv::photo_selection::handover
