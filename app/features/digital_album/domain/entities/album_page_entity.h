// One image page of an album: its image, optional thumbnail and its sort key.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv::digital_album {

struct AlbumPageEntity {
    QString id;
    QString imageUrl;
    // Pages handed over from the photo selection carry the image URL here.
    std::optional<QString> thumbnailUrl;
    // Relative: readers sort by it, nothing depends on its value.
    int64_t order = 0;
    std::optional<QString> fileName;
    std::optional<int64_t> fileSizeBytes;
    core::DateTime uploadedAt;

    bool operator==(const AlbumPageEntity&) const = default;
    QString toString() const;

    // The page document and the album array's element: every key, none as null.
    ValueMap toMap() const;
    // The JSON text of toMap().
    std::string toJson() const;
    // Throws std::invalid_argument when a required key is missing or of another kind.
    static AlbumPageEntity fromMap(const ValueMap& map);
};

size_t qHash(const AlbumPageEntity& page, size_t seed = 0);

// An album's page list. Albums that hold the very same list are equal; equal pages in another
// list are not the same list. Code that changes pages makes a new list.
using AlbumPages = std::shared_ptr<const QList<AlbumPageEntity>>;

inline AlbumPages makePages(QList<AlbumPageEntity> pages)
{
    return std::make_shared<const QList<AlbumPageEntity>>(std::move(pages));
}

// The maps of the first `limit` pages (all when limit is negative), in list order.
ValueList pageMaps(const QList<AlbumPageEntity>& pages, qsizetype limit = -1);

// The stored array keeps a short copy of the first pages for older readers.
inline constexpr qsizetype kStoredPagesPreview = 5;

} // namespace kv::digital_album
