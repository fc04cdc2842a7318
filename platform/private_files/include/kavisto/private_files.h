// Folders and files that only their owner may open. The stores hold e-mail addresses, password
// hashes, download tokens and the signed-in session, so none of it may be readable by others,
// whatever the umask. Each function logs why it failed.
#pragma once

#include <QString>

namespace kv::private_files {

// Creates the folder and any missing parent with mode 0700; an existing folder is set to 0700.
bool makeFolder(const QString& path);

// Creates an empty file with mode 0600 unless one is there; an existing file is set to 0600.
bool makeFile(const QString& path);

// Sets an existing folder to 0700 or file to 0600; true as well when nothing is there.
bool restrictToOwner(const QString& path);

// makeFile for an SQLite database, with the journal files beside it set to 0600 too. SQLite
// gives the journal files it creates the mode of the database file.
bool makeDatabaseFile(const QString& path);

} // namespace kv::private_files
