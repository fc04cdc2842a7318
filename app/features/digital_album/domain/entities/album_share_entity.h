// One share of an album: the link and PIN handed to the client. Written once per share; an
// album's earlier shares are made inactive when it is shared again or deleted.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace kv::digital_album {

struct AlbumShareEntity {
    QString albumId;
    QString shareUrl;
    // Six decimal digits, leading zeros kept.
    QString sharePin;
    core::DateTime createdAt;
    std::optional<core::DateTime> expiresAt;
    bool isActive = true;
    int64_t viewCount = 0;

    bool operator==(const AlbumShareEntity&) const = default;
    // The PIN and the link that holds it print as "***".
    QString toString() const;

    // The album_shares record: every key, none as null.
    ValueMap toMap() const;
    // The JSON text of toMap().
    std::string toJson() const;
};

size_t qHash(const AlbumShareEntity& share, size_t seed = 0);

} // namespace kv::digital_album
