// The file work of a removal, done on worker threads. Nothing outside the project's folder is
// deleted, no link is followed (a link is removed as itself), and nothing that a remaining
// node of the raw tree still uses is deleted.
#pragma once

#include <QSet>
#include <QString>

namespace kv::photo_selection::removal_deletions {

// Deletes the file (or link) at `path`. A missing file counts as deleted; so does one that is
// kept because it lies outside the project folder or is still used. False after an error
// (logged).
bool deleteFile(QString projectFolder, QString path, QSet<QString> stillUsed);

// Deletes the folder with everything in it, unless a path in `stillUsed` is the folder or lies
// inside it. Errors are logged.
void deleteFolder(QString projectFolder, QString path, QSet<QString> stillUsed);

} // namespace kv::photo_selection::removal_deletions
