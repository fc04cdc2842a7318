// Which local files a sync may read and publish: only the project's own copies. The client's
// page can write the document, so a node could name any readable file of this computer.
#pragma once

#include <QString>

#include <optional>

namespace kv::photo_selection::sync_source {

// Why a file cannot be synced.
struct Refusal {
    enum class Kind {
        // The project's local folder is not available.
        noProjectFolder,
        // Nothing is left at the file's path: the project copy was deleted or moved.
        missing,
        // The path leads out of the project folder, or to something that is no file.
        outsideProject,
    };
    Kind kind = Kind::missing;
    // For the log.
    QString reason;
};

// The file's real path (links followed) when it lies inside the project folder; otherwise
// none, and `refusal` says why.
std::optional<QString> projectCopy(const QString& projectFolder, const QString& path, Refusal& refusal);

// Throws "file not found: <path>" or "permission denied: <path>" for a file that is gone or
// cannot be read: such an error is final, another attempt would meet it again.
void requireReadable(const QString& path);

} // namespace kv::photo_selection::sync_source
