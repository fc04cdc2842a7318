// One node of a project's raw tree: a file or folder imported into the project's folder.
// The entity derives from the model and adds nothing; the tree's children are entities.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace kv::photo_selection {

class LocalObjectEntity;
using LocalObjectList = QList<LocalObjectEntity>;

class LocalObjectModel {
public:
    static inline const QString kFolderType = QStringLiteral("folder");

    LocalObjectModel() = default;
    LocalObjectModel(QString id, QString name, double size, QString type, std::optional<LocalObjectList> children,
        QString localFilePath, core::DateTime createdAt, core::DateTime updatedAt);

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    // Bytes; 0 for a folder.
    double size() const { return m_size; }
    // "folder", or a file's extension with its dot ("" when it has none).
    const QString& type() const { return m_type; }
    bool isFolder() const { return m_type == kFolderType; }
    // A folder's entries in order; none for a file.
    const std::optional<LocalObjectList>& children() const { return m_children; }
    // The tree handlers change a folder's entries in place.
    std::optional<LocalObjectList>& children() { return m_children; }
    const QString& localFilePath() const { return m_localFilePath; }
    const core::DateTime& createdAt() const { return m_createdAt; }
    const core::DateTime& updatedAt() const { return m_updatedAt; }

    // Every key always present, in field order: "size" a real, dates integer milliseconds,
    // "children" a list or null.
    ValueMap toMap() const;
    std::string toJson() const;
    // Throws std::invalid_argument on a missing key or a value of the wrong kind (an integer
    // "size" included), at any depth.
    static LocalObjectModel fromMap(const ValueMap& map);
    LocalObjectEntity toEntity() const;

    QString toString() const;

    bool operator==(const LocalObjectModel& other) const;

protected:
    QString describe(const QString& className) const;

private:
    QString m_id;
    QString m_name;
    double m_size = 0;
    QString m_type;
    std::optional<LocalObjectList> m_children;
    QString m_localFilePath;
    core::DateTime m_createdAt;
    core::DateTime m_updatedAt;
};

class LocalObjectEntity : public LocalObjectModel {
public:
    using LocalObjectModel::LocalObjectModel;
    LocalObjectEntity() = default;
    explicit LocalObjectEntity(const LocalObjectModel& model)
        : LocalObjectModel(model)
    {
    }

    QString toString() const { return describe(QStringLiteral("LocalObjectEntity")); }
};

size_t qHash(const LocalObjectModel& node, size_t seed = 0);

} // namespace kv::photo_selection
