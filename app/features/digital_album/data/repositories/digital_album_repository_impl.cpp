/*
 * Passes each album call to the data source given at construction and returns the task or value
 * that comes back. No method here is a coroutine: nothing is awaited, caught or converted, so a
 * failure reaches the caller in the same Result the data source made. Arguments taken by value are
 * moved into the data source's own by-value parameters, so its task never refers to this call's
 * locals.
 */
#include "features/digital_album/data/repositories/digital_album_repository_impl.h"

namespace kv::digital_album {

DigitalAlbumRepositoryImpl::DigitalAlbumRepositoryImpl(std::shared_ptr<DigitalAlbumRemoteDatasource> remote)
    : m_remote(std::move(remote))
{
}

QCoro::Task<core::Result<QList<DigitalAlbumEntity>>> DigitalAlbumRepositoryImpl::getAlbumsByProject(QString projectId)
{
    // The types line up without a conversion because AlbumList is an alias of
    // QList<DigitalAlbumEntity>, as the other model names are aliases of their entities.
    return m_remote->getAlbumsByProject(std::move(projectId));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::getAlbum(QString albumId)
{
    return m_remote->getAlbum(std::move(albumId));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::createAlbum(QString projectId, QString name,
                                                                                      std::optional<QString> description)
{
    return m_remote->createAlbum(std::move(projectId), std::move(name), std::move(description));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::addPageToAlbum(NewAlbumPage page,
                                                                                         AlbumCheck check)
{
    // The check is handed on without being run here, so when it runs is up to the data source.
    return m_remote->addPageToAlbum(std::move(page), std::move(check));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::removePageFromAlbum(QString albumId,
                                                                                              QString pageId)
{
    return m_remote->removePageFromAlbum(std::move(albumId), std::move(pageId));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::reorderAlbumPages(QString albumId,
                                                                                            QStringList pageIds)
{
    return m_remote->reorderAlbumPages(std::move(albumId), std::move(pageIds));
}

QCoro::Task<core::Result<DigitalAlbumEntity>> DigitalAlbumRepositoryImpl::generateAlbumPdf(QString albumId)
{
    return m_remote->generateAlbumPdf(std::move(albumId));
}

QCoro::Task<core::Result<AlbumShareEntity>> DigitalAlbumRepositoryImpl::createAlbumShare(QString albumId)
{
    return m_remote->createAlbumShare(std::move(albumId));
}

QCoro::Task<core::Result<bool>> DigitalAlbumRepositoryImpl::deleteAlbum(QString albumId)
{
    return m_remote->deleteAlbum(std::move(albumId));
}

bool DigitalAlbumRepositoryImpl::isGenerationRunning(const QString& albumId) const
{
    // Answers at once instead of through a task, from a count the data source keeps in memory.
    return m_remote->isGenerationRunning(albumId);
}

} // namespace kv::digital_album
