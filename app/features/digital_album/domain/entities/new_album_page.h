// A page about to be added to an album, as its adder gives it, and the check an addition runs
// on the album it read.
#pragma once

#include "core/errors/failures.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kv::digital_album {

struct NewAlbumPage {
    QString albumId;
    QString imageUrl;
    std::optional<QString> thumbnailUrl;
    int64_t order = 0;
    std::optional<QString> fileName;
    std::optional<int64_t> fileSizeBytes;

    bool operator==(const NewAlbumPage&) const = default;
};

// Looks at the album as read in the addition's own turn; a failure stops the addition.
using AlbumCheck = std::function<core::FailurePtr(const DigitalAlbumEntity&)>;

} // namespace kv::digital_album
