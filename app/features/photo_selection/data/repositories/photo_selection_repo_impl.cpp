/*
 * Hands the photo selection's operations to the remote data source. None of the methods is a
 * coroutine itself: each returns the data source's task directly, so no extra coroutine frame is
 * made and nothing here catches or rewraps a result. The arguments are moved on, so code added
 * after a call must not read them again.
 */
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"

namespace kv::photo_selection {

PhotoSelectionRepoImpl::PhotoSelectionRepoImpl(std::shared_ptr<PhotoSelectionRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

QCoro::Task<core::Result<PhotoSelectionProjectModel>> PhotoSelectionRepoImpl::getPhotoSelectionProject(
    QString projectId)
{
    return m_datasource->getPhotoSelectionProject(std::move(projectId));
}

QCoro::Task<core::Result<bool>> PhotoSelectionRepoImpl::createRawFileReferences(
    QString projectId, LocalObjectList items, QString parentFolderId)
{
    return m_datasource->createRawFileReferences(
        std::move(projectId), std::move(items), std::move(parentFolderId));
}

QCoro::Task<core::Result<bool>> PhotoSelectionRepoImpl::deleteRawFileReferences(
    QString projectId, LocalObjectList items)
{
    return m_datasource->deleteRawFileReferences(std::move(projectId), std::move(items));
}

QCoro::Task<core::Result<QStringList>> PhotoSelectionRepoImpl::uploadRawFiles(
    QString projectId, QList<RawUploadFile> files)
{
    return m_datasource->uploadRawFiles(std::move(projectId), std::move(files));
}

QCoro::Task<core::Result<bool>> PhotoSelectionRepoImpl::createRemoteFiles(QString projectId, RemoteObjectList nodes)
{
    return m_datasource->createRemoteFiles(std::move(projectId), std::move(nodes));
}

QCoro::Task<core::Result<bool>> PhotoSelectionRepoImpl::deleteRemoteFiles(QString projectId, RemoteObjectList nodes)
{
    // The data source's method is named in the singular but is given the whole list in one call.
    return m_datasource->deleteRemoteFile(std::move(projectId), std::move(nodes));
}

} // namespace kv::photo_selection
