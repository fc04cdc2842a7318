// Checks of an album's name and description before it is created, and of a page before it is
// added. A check of several things answers the problems found, in the order the checks ran,
// by field key; an empty list means valid.
#pragma once

#include "core/errors/failures.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kv::digital_album {

class AlbumValidationService {
public:
    AlbumValidationService() = delete;

    using FieldErrors = core::ValidationFailure::FieldErrors;

    static constexpr qsizetype kMaxNameLength = 100;
    static constexpr qsizetype kMaxDescriptionLength = 500;
    static constexpr qsizetype kMaxPages = 50;
    static constexpr int64_t kMaxImageBytes = 10 * 1024 * 1024;

    // "name" and "description"; both checks always run.
    static FieldErrors validateAlbumCreation(const QString& name, const std::optional<QString>& description);
    static std::optional<QString> validateAlbumName(const QString& name);
    static std::optional<QString> validateAlbumDescription(const std::optional<QString>& description);
    // "status", "pageLimit" and "file"; all three checks always run.
    static FieldErrors validatePageAddition(const DigitalAlbumEntity& album, const QString& fileName,
                                            std::optional<int64_t> fileSizeBytes);
    // The message of the first rule the file breaks.
    static std::optional<QString> validateImageFile(const QString& fileName, std::optional<int64_t> fileSizeBytes);
};

} // namespace kv::digital_album
