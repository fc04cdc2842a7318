// Creates a draft album once its name and description pass the checks.
#pragma once

#include "features/digital_album/domain/repositories/digital_album_repository.h"
#include "features/digital_album/domain/services/album_validation_service.h"

#include <memory>

namespace kv::digital_album {

class CreateDigitalAlbumUsecase {
public:
    explicit CreateDigitalAlbumUsecase(std::shared_ptr<DigitalAlbumRepository> repository)
        : m_repository(std::move(repository)) {}

    // A refused input: ValidationFailure "Validation failed" with "name" and "description";
    // the store is not called. Name and description are stored as given, untrimmed.
    QCoro::Task<core::Result<DigitalAlbumEntity>> call(QString name, std::optional<QString> description, QString projectId)
    {
        const auto errors = AlbumValidationService::validateAlbumCreation(name, description);
        if (!errors.empty())
            return refused(core::makeValidationFailure(QStringLiteral("Validation failed"), errors));
        return m_repository->createAlbum(std::move(projectId), std::move(name), std::move(description));
    }

private:
    static QCoro::Task<core::Result<DigitalAlbumEntity>> refused(core::FailurePtr failure) { co_return failure; }

    std::shared_ptr<DigitalAlbumRepository> m_repository;
};

} // namespace kv::digital_album
