// The albums as the container and the use cases see them. Every operation answers a failure or
// a value and never throws.
#pragma once

#include "core/errors/result.h"
#include "features/digital_album/domain/entities/album_share_entity.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/digital_album/domain/entities/new_album_page.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::digital_album {

class DigitalAlbumRepository {
public:
    virtual ~DigitalAlbumRepository() = default;

    virtual QCoro::Task<core::Result<QList<DigitalAlbumEntity>>> getAlbumsByProject(QString projectId) = 0;
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> getAlbum(QString albumId) = 0;
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> createAlbum(QString projectId, QString name,
                                                                      std::optional<QString> description) = 0;
    // `check` looks at the album in the addition's own turn, so concurrent additions each see
    // the pages of those before them.
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> addPageToAlbum(NewAlbumPage page, AlbumCheck check = {}) = 0;
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> removePageFromAlbum(QString albumId, QString pageId) = 0;
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> reorderAlbumPages(QString albumId, QStringList pageIds) = 0;
    virtual QCoro::Task<core::Result<DigitalAlbumEntity>> generateAlbumPdf(QString albumId) = 0;
    virtual QCoro::Task<core::Result<AlbumShareEntity>> createAlbumShare(QString albumId) = 0;
    virtual QCoro::Task<core::Result<bool>> deleteAlbum(QString albumId) = 0;
    virtual bool isGenerationRunning(const QString& albumId) const = 0;
};

} // namespace kv::digital_album
