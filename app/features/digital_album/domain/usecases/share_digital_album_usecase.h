// Shares an album behind a new PIN link.
#pragma once

#include "features/digital_album/domain/repositories/digital_album_repository.h"

#include <memory>

namespace kv::digital_album {

// Forwards the album id to the shared repository and returns its task untouched. Unlike the page
// operations it answers a share entity, not the album, and it leaves refusing an album to the
// repository.
class ShareDigitalAlbumUsecase {
public:
    explicit ShareDigitalAlbumUsecase(std::shared_ptr<DigitalAlbumRepository> repository)
        : m_repository(std::move(repository)) {}

    QCoro::Task<core::Result<AlbumShareEntity>> call(QString albumId)
    {
        return m_repository->createAlbumShare(std::move(albumId));
    }

private:
    std::shared_ptr<DigitalAlbumRepository> m_repository;
};

} // namespace kv::digital_album
