// The photo selection's access to the cloud: the project's photo-selection document and the
// raw files' objects in file storage. Every read-change-write of the document is one
// transaction, since the client's web page writes the same document.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/errors/result.h"
#include "features/photo_selection/data/datasources/raw_object_storage.h"
#include "features/photo_selection/data/models/photo_selection_project_model.h"
#include "features/photo_selection/domain/entities/raw_upload_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::photo_selection {

class PhotoSelectionRemoteDatasource {
public:
    // The document database and the file storage (default bucket) of the default cloud app.
    PhotoSelectionRemoteDatasource();
    virtual ~PhotoSelectionRemoteDatasource() = default;

    // Reads the project's document, first creating it with a new PIN, the project's name and
    // its id when it is missing. Overlapping first opens end with one document and one PIN.
    QCoro::Task<core::Result<PhotoSelectionProjectModel>> getPhotoSelectionProject(QString projectId);
    // Appends the items to the entries of the raw folder with that id, or at the top level.
    QCoro::Task<core::Result<bool>> createRawFileReferences(
        QString projectId, LocalObjectList items, QString parentFolderId);
    // Removes the items' ids from the raw tree at any depth; a missing document is left alone.
    QCoro::Task<core::Result<bool>> deleteRawFileReferences(QString projectId, LocalObjectList items);
    // The download URLs of the files' objects, uploading those not stored yet.
    QCoro::Task<core::Result<QStringList>> uploadRawFiles(QString projectId, QList<RawUploadFile> files);
    // Merges the nodes by id into the uploaded tree, each with the chain of folders above it.
    QCoro::Task<core::Result<bool>> createRemoteFiles(QString projectId, RemoteObjectList nodes);
    // Removes the nodes from the uploaded tree, with the folders they leave empty, then deletes
    // their objects from file storage.
    QCoro::Task<core::Result<bool>> deleteRemoteFile(QString projectId, RemoteObjectList nodes);

protected:
    // The project's name for a new document: empty when the project's document is missing,
    // an error when its "name" is not text.
    virtual QCoro::Task<QString> projectName(QString projectId);

private:
    cloud::Firestore m_firestore;
    cloud::Storage m_storage;
    std::shared_ptr<raw_objects::UploadClaims> m_uploadClaims;
};

} // namespace kv::photo_selection
