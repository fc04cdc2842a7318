// Adds a page once the album's status, its page count and the file pass the checks. The checks
// look at the album as read in the addition's own turn, so additions that race never take an
// album past 50 pages.
#pragma once

#include "features/digital_album/domain/repositories/digital_album_repository.h"
#include "features/digital_album/domain/services/album_validation_service.h"

#include <memory>

namespace kv::digital_album {

class AddPageToAlbumUsecase {
public:
    explicit AddPageToAlbumUsecase(std::shared_ptr<DigitalAlbumRepository> repository)
        : m_repository(std::move(repository)) {}

    // A refused input: ValidationFailure "Validation failed" with "status", "pageLimit" and
    // "file". A page without a file name is checked as "unknown" and stored without one.
    QCoro::Task<core::Result<DigitalAlbumEntity>> call(NewAlbumPage page)
    {
        const QString checkedName = page.fileName.value_or(QStringLiteral("unknown"));
        const std::optional<int64_t> size = page.fileSizeBytes;
        AlbumCheck check = [checkedName, size](const DigitalAlbumEntity& album) -> core::FailurePtr {
            const auto errors = AlbumValidationService::validatePageAddition(album, checkedName, size);
            if (errors.empty())
                return nullptr;
            return core::makeValidationFailure(QStringLiteral("Validation failed"), errors);
        };
        return m_repository->addPageToAlbum(std::move(page), std::move(check));
    }

private:
    std::shared_ptr<DigitalAlbumRepository> m_repository;
};

} // namespace kv::digital_album
