/*
 * Turns a share into its stored record, JSON, text form and hash. The record and the JSON carry
 * the real link and PIN, while the text form leaves them out, so only the latter suits a log.
 */
#include "features/digital_album/domain/entities/album_share_entity.h"

#include "core/cloud/value_json.h"
#include "features/digital_album/domain/entities/album_value_parts.h"

namespace kv::digital_album {

QString AlbumShareEntity::toString() const
{
    core::TextForm form;
    // Only the field's name is passed for the two secrets, so their values never reach the form.
    form.field("albumId", albumId)
        .secret("shareUrl")
        .secret("sharePin")
        .field("createdAt", createdAt)
        .field("expiresAt", expiresAt)
        .field("isActive", isActive)
        .field("viewCount", viewCount);
    return valueTextForm("AlbumShareEntity", form);
}

std::string AlbumShareEntity::toJson() const
{
    return core::toJsonText(toMap());
}

ValueMap AlbumShareEntity::toMap() const
{
    // The expiry is converted in place because optionalValue takes only text and integers.
    return ValueMap{
        {Value("albumId"), Value(albumId)},
        {Value("shareUrl"), Value(shareUrl)},
        {Value("sharePin"), Value(sharePin)},
        {Value("createdAt"), Value(createdAt.toIsoString())},
        {Value("expiresAt"), expiresAt ? Value(expiresAt->toIsoString()) : Value()},
        {Value("isActive"), Value(isActive)},
        {Value("viewCount"), Value(viewCount)},
    };
}

size_t qHash(const AlbumShareEntity& s, size_t seed)
{
    return hashFields(seed, s.albumId, s.shareUrl, s.sharePin, s.createdAt, s.expiresAt, s.isActive, s.viewCount);
}

} // namespace kv::digital_album
