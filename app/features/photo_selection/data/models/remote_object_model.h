// One node of a project's uploaded tree: an uploaded file, or a folder on the way to one, with
// the client's pick. A node has the id of the raw node it stands for.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>

#include <optional>
#include <string>

namespace kv::photo_selection {

class RemoteObjectEntity;
using RemoteObjectList = QList<RemoteObjectEntity>;

class RemoteObjectModel {
public:
    // Uploaded and not picked: what this system writes.
    static inline const QString kStatusUploaded = QStringLiteral("NS");
    // Picked by the client on the web page, in any letter case.
    static inline const QString kStatusPicked = QStringLiteral("C");
    // In memory only: the file's compression or upload failed.
    static inline const QString kStatusFailed = QStringLiteral("FAILED");
    // Written by no part of this system; a sync does not upload such a node's file again.
    static inline const QString kStatusSynced = QStringLiteral("SYNCED");

    RemoteObjectModel();
    RemoteObjectModel(QString id, QString name, QString type, std::optional<QString> url, core::DateTime createdAt,
        QString status, std::optional<RemoteObjectList> children);

    const QString& id() const { return d->id; }
    const QString& name() const { return d->name; }
    const QString& type() const { return d->type; }
    // The download URL of a file's uploaded object; none for folders and failed uploads.
    const std::optional<QString>& url() const { return d->url; }
    // The raw node's creation time, not the upload's.
    const core::DateTime& createdAt() const { return d->createdAt; }
    const QString& status() const { return d->status; }
    const std::optional<RemoteObjectList>& children() const { return d->children; }
    std::optional<RemoteObjectList>& children() { return d->children; }

    static bool isPickedStatus(const QString& status);
    bool isPicked() const { return isPickedStatus(status()); }
    // The very same node, not an equal one: answers without comparing a field.
    bool isSameNodeAs(const RemoteObjectModel& other) const { return d == other.d; }

    // Every key always present, in field order: "url" and "children" may be null, the date is
    // integer milliseconds.
    ValueMap toMap() const;
    std::string toJson() const;
    // Throws std::invalid_argument on a missing key or a value of the wrong kind, at any depth;
    // "url" may be absent or null.
    static RemoteObjectModel fromMap(const ValueMap& map);
    RemoteObjectEntity toEntity() const;
    // Every field taken over, with the given entries.
    RemoteObjectModel copyWith(std::optional<RemoteObjectList> children) const;

    QString toString() const;

    bool operator==(const RemoteObjectModel& other) const;

protected:
    QString describe(const QString& className) const;

private:
    // Shared until one copy changes: a shoot's folder holds thousands of nodes, and each synced
    // file copies the folder's list.
    struct Fields : QSharedData {
        QString id;
        QString name;
        QString type;
        std::optional<QString> url;
        core::DateTime createdAt;
        QString status;
        std::optional<RemoteObjectList> children;
    };
    QSharedDataPointer<Fields> d;
};

class RemoteObjectEntity : public RemoteObjectModel {
public:
    using RemoteObjectModel::RemoteObjectModel;
    RemoteObjectEntity() = default;
    explicit RemoteObjectEntity(const RemoteObjectModel& model)
        : RemoteObjectModel(model)
    {
    }

    QString toString() const { return describe(QStringLiteral("RemoteObjectEntity")); }
};

size_t qHash(const RemoteObjectModel& node, size_t seed = 0);

} // namespace kv::photo_selection
