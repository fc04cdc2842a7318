// What a killed run leaves in the temporary folder: the program's own folders (picked and
// compressed copies, album PDF downloads, distribution copies, ...), never removed since their
// run never ended. Swept at start, once this profile's lock is held; another profile's running
// instance keeps its folders.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kv::core {

// Removes, with all they hold, the folders directly under `temporaryFolder` that carry one of
// the program's prefixes (core/utils/temporary_folders.h), belong to this user and whose run
// has ended: the instance their name carries holds its lock no more (or its lock file is gone);
// a folder of an older version, without an instance in its name, when it was last changed
// before `startedAt`. Lock files whose instance ended go too. Links, files and every other name
// stay. Answers the folders removed. Blocks: run it on a worker thread.
QStringList sweepStaleTemporaryFolders(const QString& temporaryFolder, const QDateTime& startedAt);

// When this process started (now, when the system does not say).
QDateTime processStartTime();

} // namespace kv::core
