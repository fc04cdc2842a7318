// What a killed run leaves in the temporary folder: the program's own run folders (picked and
// compressed copies, album PDF downloads, distribution copies, ...), never removed since their
// run never ended. Swept at start, once this profile's lock is held.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::core {

// How the names of the program's own folders under the temporary folder start.
inline const QStringList kTemporaryFolderPrefixes{
    QStringLiteral("kavisto-album-handover-"), QStringLiteral("kavisto-album-pdf-"),
    QStringLiteral("kavisto-compressed-"),     QStringLiteral("kavisto-distribution-"),
    QStringLiteral("kavisto-picked-"),         QStringLiteral("kavisto-thumbnail-"),
};

// Removes, with all they hold, the folders directly under `temporaryFolder` whose names start
// with one of those prefixes, that belong to this user and were last changed before
// `startedAt`. Links, files and every other name stay. Answers the folders removed. Blocks: run
// it on a worker thread.
QStringList sweepStaleTemporaryFolders(const QString& temporaryFolder, const QDateTime& startedAt);

// When this process started (now, when the system does not say).
QDateTime processStartTime();

} // namespace kv::core
