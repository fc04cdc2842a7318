/*
 * Turns an album page into its stored map, JSON, text form and hash, and back from the map. The
 * map is the central form: JSON is made from it, fromMap reads the same keys, and pageMaps builds
 * the album's array out of it.
 */
#include "features/digital_album/domain/entities/album_page_entity.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "features/digital_album/domain/entities/album_value_parts.h"

namespace kv::digital_album {

QString AlbumPageEntity::toString() const
{
    core::TextForm form;
    form.field("id", id)
        .field("imageUrl", imageUrl)
        .field("thumbnailUrl", thumbnailUrl)
        .field("order", order)
        .field("fileName", fileName)
        .field("fileSizeBytes", fileSizeBytes)
        .field("uploadedAt", uploadedAt);
    return valueTextForm("AlbumPageEntity", form);
}

std::string AlbumPageEntity::toJson() const
{
    return core::toJsonText(toMap());
}

ValueMap AlbumPageEntity::toMap() const
{
    return ValueMap{
        {Value("id"), Value(id)},
        {Value("imageUrl"), Value(imageUrl)},
        {Value("thumbnailUrl"), optionalValue(thumbnailUrl)},
        {Value("order"), Value(order)},
        {Value("fileName"), optionalValue(fileName)},
        {Value("fileSizeBytes"), optionalValue(fileSizeBytes)},
        {Value("uploadedAt"), Value(uploadedAt.toIsoString())},
    };
}

AlbumPageEntity AlbumPageEntity::fromMap(const ValueMap& map)
{
    using namespace core::map_reading;
    constexpr const char* record = "album page";
    // Braced initialisers run in order, so with several bad fields the exception names the first
    // one listed here.
    return AlbumPageEntity{
        .id = requireText(map, record, "id"),
        .imageUrl = requireText(map, record, "imageUrl"),
        .thumbnailUrl = optionalText(map, record, "thumbnailUrl"),
        .order = requireInteger(map, record, "order"),
        .fileName = optionalText(map, record, "fileName"),
        .fileSizeBytes = optionalInteger(map, record, "fileSizeBytes"),
        .uploadedAt = requireDate(map, record, "uploadedAt"),
    };
}

size_t qHash(const AlbumPageEntity& p, size_t seed)
{
    // Covers the same fields as the defaulted equality, so equal pages hash alike; a new field
    // belongs here and in both map functions.
    return hashFields(seed, p.id, p.imageUrl, p.thumbnailUrl, p.order, p.fileName, p.fileSizeBytes, p.uploadedAt);
}

ValueList pageMaps(const QList<AlbumPageEntity>& pages, qsizetype limit)
{
    // With 8 pages, a limit of 5 gives 5 maps, and -1 gives all 8; with 3 pages, a limit of 5
    // gives 3. A limit of 0 gives an empty list.
    const qsizetype count = limit < 0 ? pages.size() : std::min(limit, pages.size());
    ValueList maps;
    maps.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        maps.emplace_back(pages[i].toMap());
    return maps;
}

} // namespace kv::digital_album
