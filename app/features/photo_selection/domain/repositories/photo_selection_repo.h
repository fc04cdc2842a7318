// The photo selection's repository: the project's document and the raw files' objects.
#pragma once

#include "core/errors/result.h"
#include "features/photo_selection/data/models/photo_selection_project_model.h"
#include "features/photo_selection/domain/entities/raw_upload_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::photo_selection {

// Arguments come by value because an implementation may be a coroutine, which can still need them
// after the caller's temporaries are gone; a reference parameter could dangle there. The answer is
// a task yielding a core::Result, so a caller awaits it first and then examines the result.
class PhotoSelectionRepo {
public:
    // Virtual, so an implementation deleted through a pointer to this interface runs its own
    // destructor.
    virtual ~PhotoSelectionRepo() = default;

    virtual QCoro::Task<core::Result<PhotoSelectionProjectModel>> getPhotoSelectionProject(QString projectId) = 0;
    virtual QCoro::Task<core::Result<bool>> createRawFileReferences(
        QString projectId, LocalObjectList items, QString parentFolderId)
        = 0;
    virtual QCoro::Task<core::Result<bool>> deleteRawFileReferences(QString projectId, LocalObjectList items) = 0;
    virtual QCoro::Task<core::Result<QStringList>> uploadRawFiles(QString projectId, QList<RawUploadFile> files) = 0;
    virtual QCoro::Task<core::Result<bool>> createRemoteFiles(QString projectId, RemoteObjectList nodes) = 0;
    virtual QCoro::Task<core::Result<bool>> deleteRemoteFiles(QString projectId, RemoteObjectList nodes) = 0;
};

} // namespace kv::photo_selection
