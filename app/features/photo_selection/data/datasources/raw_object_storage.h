// The raw files' objects in file storage. A file's object lies at projects/<projectId>/<name>,
// or at projects/<projectId>/<nodeId>/<name> when another node's object stands there already.
// Every object carries its node's id in its custom metadata, so a file only ever reuses or
// deletes its own node's object, and a file of the same name from another folder never does.
#pragma once

#include "core/cloud/storage.h"
#include "features/photo_selection/data/models/remote_object_model.h"
#include "features/photo_selection/domain/entities/raw_upload_file.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::photo_selection::raw_objects {

// The custom metadata key of the node id.
inline const QString kNodeIdKey = QStringLiteral("nodeId");

QString primaryPath(const QString& projectId, const QString& name);
QString nodePath(const QString& projectId, const QString& nodeId, const QString& name);
// True when the object path lies inside projects/<projectId>/.
bool liesInProject(const QString& objectPath, const QString& projectId);

// The paths that uploads of this process are writing, with the node each writes for: two files
// of one name uploaded at the same moment must not both take the free path. UI thread only.
class UploadClaims {
public:
    // False when another node holds the path; the same node may hold it more than once.
    bool claim(const QString& path, const QString& nodeId);
    void release(const QString& path);

private:
    struct Claim {
        QString nodeId;
        int holders = 0;
    };
    QHash<QString, Claim> m_claims;
};

// The download URLs of the files: first of those whose own object stands already (nothing is
// uploaded for them), then of the uploaded ones, each group in the given order. Objects get the
// content type of their bytes. Throws on any error.
QCoro::Task<QStringList> upload(
    cloud::Storage storage, std::shared_ptr<UploadClaims> claims, QString projectId, QList<RawUploadFile> files);

// Deletes the node's object: by its URL when the URL names an object inside the project that
// belongs to no other node; otherwise, or when that fails, the first object carrying the node's
// id at its own path, its name's path, or the older "compressed_" path. Logs; never throws.
QCoro::Task<void> removeObjectOf(cloud::Storage storage, QString projectId, RemoteObjectEntity node);

} // namespace kv::photo_selection::raw_objects
