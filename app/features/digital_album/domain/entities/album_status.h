// Where an album stands: new or back after a failed generation, its PDF being built, its PDF
// stored, or shared by a PIN link. Stored by name.
#pragma once

#include <QString>

#include <optional>

namespace kv::digital_album {

enum class AlbumStatus { draft, generating, ready, shared };

// "draft", "generating", "ready", "shared".
QString albumStatusName(AlbumStatus status);
// The status of that exact name; a missing or unknown name reads as draft.
AlbumStatus albumStatusFromName(const std::optional<QString>& name);
// "AlbumStatus.draft", ...
QString albumStatusText(AlbumStatus status);

} // namespace kv::digital_album
