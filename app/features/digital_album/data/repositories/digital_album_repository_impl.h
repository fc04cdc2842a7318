// Forwards every album operation to the data source and hands its answer back unchanged.
#pragma once

#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "features/digital_album/domain/repositories/digital_album_repository.h"

#include <memory>

namespace kv::digital_album {

// Puts the domain's album interface on top of one data source, so callers can depend on the
// interface alone. It adds no state of its own: the write queue and the record of running
// generations belong to the data source, so repositories built on the same one share both.
class DigitalAlbumRepositoryImpl : public DigitalAlbumRepository {
public:
    explicit DigitalAlbumRepositoryImpl(std::shared_ptr<DigitalAlbumRemoteDatasource> remote);

    QCoro::Task<core::Result<QList<DigitalAlbumEntity>>> getAlbumsByProject(QString projectId) override;
    QCoro::Task<core::Result<DigitalAlbumEntity>> getAlbum(QString albumId) override;
    QCoro::Task<core::Result<DigitalAlbumEntity>> createAlbum(QString projectId, QString name,
                                                              std::optional<QString> description) override;
    // Default arguments follow the static type at the call, so this one serves calls made through
    // this class, not through the base.
    QCoro::Task<core::Result<DigitalAlbumEntity>> addPageToAlbum(NewAlbumPage page, AlbumCheck check = {}) override;
    QCoro::Task<core::Result<DigitalAlbumEntity>> removePageFromAlbum(QString albumId, QString pageId) override;
    QCoro::Task<core::Result<DigitalAlbumEntity>> reorderAlbumPages(QString albumId, QStringList pageIds) override;
    QCoro::Task<core::Result<DigitalAlbumEntity>> generateAlbumPdf(QString albumId) override;
    QCoro::Task<core::Result<AlbumShareEntity>> createAlbumShare(QString albumId) override;
    QCoro::Task<core::Result<bool>> deleteAlbum(QString albumId) override;
    bool isGenerationRunning(const QString& albumId) const override;

private:
    // Used by every method without a null check, so it must be set at construction.
    std::shared_ptr<DigitalAlbumRemoteDatasource> m_remote;
};

} // namespace kv::digital_album
