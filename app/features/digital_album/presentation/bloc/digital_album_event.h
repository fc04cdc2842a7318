// What the album screen and the photo-selection hand-over ask of the album container.
#pragma once

#include "core/bloc/union.h"
#include "core/errors/result.h"
#include "core/utils/completer.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace kv::digital_album {

namespace album_event {

// Asks for a project's albums to be listed. The page sends it on its first show, from its refresh
// button and from the retry of the failure view; a hand-over dialog's container gets it as soon as
// it is set up.
struct Started {
    static constexpr const char* caseName = "started";
    QString projectId;
    bool operator==(const Started&) const = default;
    void describe(core::TextForm& f) const { f.field("projectId", projectId); }
};

// The page remembers `name` when it sends this and announces success only for an AlbumCreated
// state whose album bears the same name.
struct CreateAlbum {
    static constexpr const char* caseName = "createAlbum";
    QString projectId;
    QString name;
    std::optional<QString> description;
    bool operator==(const CreateAlbum&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("projectId", projectId).field("name", name).field("description", description);
    }
};

// Answered, when a completion is given, with the stored album or why the page was not added.
using AddPageCompletion = core::Completer<core::Result<DigitalAlbumEntity>>;

// The image is already in storage when this is sent, so the sender has to delete it again if the
// answer is a failure.
struct AddPage {
    static constexpr const char* caseName = "addPage";
    QString albumId;
    QString imageUrl;
    // None when no thumbnail could be made; the page is still added.
    std::optional<QString> thumbnailUrl;
    // Counts from one: the first file added to an album of four pages gets 5.
    int64_t order = 0;
    std::optional<QString> fileName;
    std::optional<int64_t> fileSizeBytes;
    // The defaulted == compares this by pointer, so two requests with equal fields but separate
    // completions are different events. describe() leaves it out.
    std::shared_ptr<AddPageCompletion> completion;
    bool operator==(const AddPage&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("albumId", albumId)
            .field("imageUrl", imageUrl)
            .field("thumbnailUrl", thumbnailUrl)
            .field("order", order)
            .field("fileName", fileName)
            .field("fileSizeBytes", fileSizeBytes);
    }
};

struct ReorderPages {
    static constexpr const char* caseName = "reorderPages";
    QString albumId;
    // The ids in the order wanted, not a move from one place to another; the page works the order
    // out before it sends this.
    QStringList pageIds;
    bool operator==(const ReorderPages&) const = default;
    void describe(core::TextForm& f) const { f.field("albumId", albumId).field("pageIds", pageIds); }
};

// Names the page by id rather than by row, because rows can shift while the confirmation dialog is
// open.
struct RemovePage {
    static constexpr const char* caseName = "removePage";
    QString albumId;
    QString pageId;
    bool operator==(const RemovePage&) const = default;
    void describe(core::TextForm& f) const { f.field("albumId", albumId).field("pageId", pageId); }
};

// Serves the first generation and a repeated one alike: the page words its two dialogs differently
// but sends the same event.
struct GenerateAlbum {
    static constexpr const char* caseName = "generateAlbum";
    QString albumId;
    bool operator==(const GenerateAlbum&) const = default;
    void describe(core::TextForm& f) const { f.field("albumId", albumId); }
};

struct ShareAlbum {
    static constexpr const char* caseName = "shareAlbum";
    QString albumId;
    bool operator==(const ShareAlbum&) const = default;
    void describe(core::TextForm& f) const { f.field("albumId", albumId); }
};

struct DeleteAlbum {
    static constexpr const char* caseName = "deleteAlbum";
    QString albumId;
    bool operator==(const DeleteAlbum&) const = default;
    void describe(core::TextForm& f) const { f.field("albumId", albumId); }
};

// Sent by the pull gesture, and half a second after a deletion or an upload that added pages.
struct Refresh {
    static constexpr const char* caseName = "refresh";
    QString projectId;
    bool operator==(const Refresh&) const = default;
    void describe(core::TextForm& f) const { f.field("projectId", projectId); }
};

} // namespace album_event

using DigitalAlbumEvent =
    std::variant<album_event::Started, album_event::CreateAlbum, album_event::AddPage, album_event::ReorderPages,
                 album_event::RemovePage, album_event::GenerateAlbum, album_event::ShareAlbum, album_event::DeleteAlbum,
                 album_event::Refresh>;

} // namespace kv::digital_album

// A template can be specialised only in a namespace that encloses it, and kv::digital_album does
// not enclose kv::core, so this stands at global scope.
template <>
inline constexpr const char* kv::core::unionName<kv::digital_album::DigitalAlbumEvent> = "DigitalAlbumEvent";
