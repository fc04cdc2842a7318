/*
 * Declares the repository that puts the remote data source behind the domain's PhotoSelectionRepo
 * interface, so that code holding the interface need not know the data source.
 */
#pragma once

#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"
#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

// Forwards every operation to the data source and its answer back unchanged.
class PhotoSelectionRepoImpl : public PhotoSelectionRepo {
public:
    // The data source must not be null, as the methods call through it without a check.
    explicit PhotoSelectionRepoImpl(std::shared_ptr<PhotoSelectionRemoteDatasource> datasource);

    QCoro::Task<core::Result<PhotoSelectionProjectModel>> getPhotoSelectionProject(QString projectId) override;
    QCoro::Task<core::Result<bool>> createRawFileReferences(
        QString projectId, LocalObjectList items, QString parentFolderId) override;
    QCoro::Task<core::Result<bool>> deleteRawFileReferences(QString projectId, LocalObjectList items) override;
    QCoro::Task<core::Result<QStringList>> uploadRawFiles(QString projectId, QList<RawUploadFile> files) override;
    QCoro::Task<core::Result<bool>> createRemoteFiles(QString projectId, RemoteObjectList nodes) override;
    QCoro::Task<core::Result<bool>> deleteRemoteFiles(QString projectId, RemoteObjectList nodes) override;

private:
    // Shared, so the data source lives at least as long as this repository. The calls pass no
    // share of it on to the tasks they return.
    std::shared_ptr<PhotoSelectionRemoteDatasource> m_datasource;
};

} // namespace kv::photo_selection
