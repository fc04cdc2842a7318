/*
 * Copies an album with changes, writes it to its document map and text form, and builds it from a
 * document. Reading takes two steps: the caller picks a page list, either from pagesOfArray or
 * from elsewhere, and fromDocument joins it to the document's other fields. Pages are shared by
 * pointer throughout, so copies are cheap and equality depends on holding the same list.
 */
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include "core/cloud/value_fields.h"
#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "features/digital_album/domain/entities/album_value_parts.h"

#include <stdexcept>

namespace kv::digital_album {

DigitalAlbumEntity DigitalAlbumEntity::copyWith(const Replacements& r) const
{
    DigitalAlbumEntity copy = *this;
    // A null pointer means keep the current pages; to empty the album, pass makePages({}), which
    // is a list and not null. The same rule lets a status change to draft leave pdfUrl in place.
    if (r.pages)
        copy.pages = r.pages;
    if (r.pdfUrl)
        copy.pdfUrl = r.pdfUrl;
    if (r.shareUrl)
        copy.shareUrl = r.shareUrl;
    if (r.sharePin)
        copy.sharePin = r.sharePin;
    if (r.status)
        copy.status = *r.status;
    if (r.updatedAt)
        copy.updatedAt = *r.updatedAt;
    return copy;
}

const QList<AlbumPageEntity>& DigitalAlbumEntity::pageList() const
{
    // Stands in for a null page pointer, so callers can iterate without a check. Otherwise the
    // reference is into the shared list and lasts only while some album or pointer holds that
    // list.
    static const QList<AlbumPageEntity> none;
    return pages ? *pages : none;
}

QString DigitalAlbumEntity::toString() const
{
    core::TextForm form;
    form.field("id", id)
        .field("projectId", projectId)
        .field("name", name)
        .field("description", description)
        .field("pages", pageList())
        .field("pdfUrl", pdfUrl)
        .field("shareUrl", maskedText(shareUrl))
        .field("sharePin", maskedText(sharePin))
        .field("status", albumStatusText(status))
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt);
    return valueTextForm("DigitalAlbumEntity", form);
}

std::string DigitalAlbumEntity::toJson() const
{
    return core::toJsonText(toMap());
}

ValueMap DigitalAlbumEntity::toMap() const
{
    // The array gets all pages, not the short preview, and a null page pointer is written as an
    // empty array.
    return ValueMap{
        {Value("id"), Value(id)},
        {Value("projectId"), Value(projectId)},
        {Value("name"), Value(name)},
        {Value("description"), optionalValue(description)},
        {Value("pages"), Value(pageMaps(pageList()))},
        {Value("pdfUrl"), optionalValue(pdfUrl)},
        {Value("shareUrl"), optionalValue(shareUrl)},
        {Value("sharePin"), optionalValue(sharePin)},
        {Value("status"), Value(albumStatusName(status))},
        {Value("createdAt"), Value(createdAt.toIsoString())},
        {Value("updatedAt"), Value(updatedAt.toIsoString())},
    };
}

DigitalAlbumEntity DigitalAlbumEntity::fromDocument(const ValueMap& data, AlbumPages pages)
{
    using namespace core::map_reading;
    constexpr const char* record = "album";
    const Value status = cloud::fieldValue(data, QStringLiteral("status"));
    return DigitalAlbumEntity{
        .id = requireText(data, record, "id"),
        .projectId = requireText(data, record, "projectId"),
        .name = requireText(data, record, "name"),
        .description = optionalText(data, record, "description"),
        .pages = std::move(pages),
        .pdfUrl = optionalText(data, record, "pdfUrl"),
        .shareUrl = optionalText(data, record, "shareUrl"),
        .sharePin = optionalText(data, record, "sharePin"),
        .status = albumStatusFromName(status.isString() ? std::optional<QString>(status.toString()) : std::nullopt),
        .createdAt = requireDate(data, record, "createdAt"),
        .updatedAt = requireDate(data, record, "updatedAt"),
    };
}

// One bad element fails the whole read, so a damaged page is never dropped silently. The pages are
// not sorted by their order field. Each call makes a new list, so two albums read from the same
// array compare unequal, even when it is empty.
AlbumPages DigitalAlbumEntity::pagesOfArray(const ValueMap& data)
{
    const Value array = cloud::fieldValue(data, QStringLiteral("pages"));
    if (array.isNull())
        return makePages({});
    if (!array.isList())
        throw std::invalid_argument("album field \"pages\" must be an array or null");
    QList<AlbumPageEntity> pages;
    pages.reserve(qsizetype(array.toList().size()));
    for (const Value& element : array.toList()) {
        if (!element.isMap())
            throw std::invalid_argument("album field \"pages\" must hold maps only");
        pages.append(AlbumPageEntity::fromMap(element.toMap()));
    }
    return makePages(std::move(pages));
}

size_t qHash(const DigitalAlbumEntity& a, size_t seed)
{
    // Pages are hashed by the list's address, which matches equality. The status needs the cast
    // because a scoped enum does not convert to a number by itself; draft counts as 0 and shared
    // as 3.
    return hashFields(seed, a.id, a.projectId, a.name, a.description, a.pages, a.pdfUrl, a.shareUrl, a.sharePin,
                      int64_t(a.status), a.createdAt, a.updatedAt);
}

} // namespace kv::digital_album
