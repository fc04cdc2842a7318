// Builds and stores the album's PDF.
#pragma once

#include "features/digital_album/domain/repositories/digital_album_repository.h"

#include <memory>

namespace kv::digital_album {

// Passes the album id straight to the shared repository and returns the repository's own task,
// adding no check or state. A failure therefore reaches the caller in the Result just as the
// repository gave it.
class GenerateDigitalAlbumUsecase {
public:
    explicit GenerateDigitalAlbumUsecase(std::shared_ptr<DigitalAlbumRepository> repository)
        : m_repository(std::move(repository)) {}

    QCoro::Task<core::Result<DigitalAlbumEntity>> call(QString albumId)
    {
        return m_repository->generateAlbumPdf(std::move(albumId));
    }

private:
    std::shared_ptr<DigitalAlbumRepository> m_repository;
};

} // namespace kv::digital_album
