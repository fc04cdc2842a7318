// What the album container publishes. The albums of a state are the project's albums as they
// stood when it was made; readers get them read-only.
#pragma once

#include "core/bloc/union.h"
#include "features/digital_album/domain/entities/album_share_entity.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace kv::digital_album {

using AlbumEntities = QList<DigitalAlbumEntity>;

namespace album_state {

// The page shows this as the first wait, "Loading albums...", where Loading reads "Refreshing
// albums...".
struct Initial {
    static constexpr const char* caseName = "initial";
    bool operator==(const Initial&) const = default;
};

// Carries no albums. While it lasts the page shows its waiting view but keeps the cards it has
// made, and reuses them when a list comes back.
struct Loading {
    static constexpr const char* caseName = "loading";
    bool operator==(const Loading&) const = default;
};

// The page also reads this as an undone reorder when it arrives after the early update of a
// reorder it sent.
struct Loaded {
    static constexpr const char* caseName = "loaded";
    AlbumEntities albums;
    QString projectId;
    bool operator==(const Loaded&) const = default;
    void describe(core::TextForm& f) const { f.field("albums", albums).field("projectId", projectId); }
};

// `album` is the one the event was about and `albums` the whole list: the page draws from the list
// and words its message from the album.
struct AlbumCreated {
    static constexpr const char* caseName = "albumCreated";
    DigitalAlbumEntity album;
    AlbumEntities albums;
    bool operator==(const AlbumCreated&) const = default;
    void describe(core::TextForm& f) const { f.field("album", album).field("albums", albums); }
};

// For a reorder it sent, the page takes the first of these as the early update and the second as
// the confirmation.
struct AlbumUpdated {
    static constexpr const char* caseName = "albumUpdated";
    DigitalAlbumEntity album;
    AlbumEntities albums;
    bool operator==(const AlbumUpdated&) const = default;
    void describe(core::TextForm& f) const { f.field("album", album).field("albums", albums); }
};

// The page redraws its list for this and shows no message of its own.
struct AlbumGenerated {
    static constexpr const char* caseName = "albumGenerated";
    DigitalAlbumEntity album;
    AlbumEntities albums;
    bool operator==(const AlbumGenerated&) const = default;
    void describe(core::TextForm& f) const { f.field("album", album).field("albums", albums); }
};

// Holds share data in place of an album; the page opens the share information with its URL and
// PIN.
struct AlbumShared {
    static constexpr const char* caseName = "albumShared";
    AlbumShareEntity shareInfo;
    AlbumEntities albums;
    bool operator==(const AlbumShared&) const = default;
    void describe(core::TextForm& f) const { f.field("shareInfo", shareInfo).field("albums", albums); }
};

// No handler gives it albums.
struct Failed {
    static constexpr const char* caseName = "failed";
    QString message;
    // Optional, so that "no list given" stays apart from an empty list.
    std::optional<AlbumEntities> albums;
    bool operator==(const Failed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("albums", albums); }
};

} // namespace album_state

using DigitalAlbumState =
    std::variant<album_state::Initial, album_state::Loading, album_state::Loaded, album_state::AlbumCreated,
                 album_state::AlbumUpdated, album_state::AlbumGenerated, album_state::AlbumShared, album_state::Failed>;

} // namespace kv::digital_album

template <>
inline constexpr const char* kv::core::unionName<kv::digital_album::DigitalAlbumState> = "DigitalAlbumState";
