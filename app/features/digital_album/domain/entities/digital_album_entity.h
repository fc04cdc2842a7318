// A digital album of one project: named, ordered image pages, the PDF made of them and the
// share link with its PIN.
#pragma once

#include "core/utils/date_time.h"
#include "features/digital_album/domain/entities/album_page_entity.h"
#include "features/digital_album/domain/entities/album_status.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace kv::digital_album {

struct DigitalAlbumEntity {
    QString id;
    QString projectId;
    QString name;
    std::optional<QString> description;
    // Compared by identity: see AlbumPages.
    AlbumPages pages = makePages({});
    std::optional<QString> pdfUrl;
    std::optional<QString> shareUrl;
    std::optional<QString> sharePin;
    AlbumStatus status = AlbumStatus::draft;
    core::DateTime createdAt;
    core::DateTime updatedAt;

    // What copyWith may replace; an absent value keeps the current one, so nothing is cleared.
    struct Replacements {
        AlbumPages pages;
        std::optional<QString> pdfUrl;
        std::optional<QString> shareUrl;
        std::optional<QString> sharePin;
        std::optional<AlbumStatus> status;
        std::optional<core::DateTime> updatedAt;
    };
    DigitalAlbumEntity copyWith(const Replacements& r) const;

    const QList<AlbumPageEntity>& pageList() const;

    bool operator==(const DigitalAlbumEntity&) const = default;
    // The PIN and the link that holds it print as "***".
    QString toString() const;

    // The album document with every page in its array; every key, none as null.
    ValueMap toMap() const;
    // The JSON text of toMap().
    std::string toJson() const;
    // The album from its document's fields and the pages its reader chose. Throws
    // std::invalid_argument when a required key is missing or of another kind; an unknown
    // status reads as draft.
    static DigitalAlbumEntity fromDocument(const ValueMap& data, AlbumPages pages);
    // The pages of the document's own array, in array order; none when missing or null.
    static AlbumPages pagesOfArray(const ValueMap& data);
};

size_t qHash(const DigitalAlbumEntity& album, size_t seed = 0);

} // namespace kv::digital_album
