// Which local files a sync may read and publish: only the project's own copies. The client's
// page can write the document, so a node could name any readable file of this computer.
#pragma once

#include <QString>

#include <optional>

namespace kv::photo_selection::sync_source {

// The file's real path (links followed) when it lies inside the project folder; otherwise
// none, and `reason` says why.
std::optional<QString> projectCopy(const QString& projectFolder, const QString& path, QString& reason);

// Throws "file not found: <path>" or "permission denied: <path>" for a file that is gone or
// cannot be read: such an error is final, another attempt would meet it again.
void requireReadable(const QString& path);

} // namespace kv::photo_selection::sync_source
