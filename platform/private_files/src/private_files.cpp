/*
 * Creates folders and files with owner-only access and narrows existing ones. The make functions
 * end in restrictToOwner(), which corrects whatever mode the umask or an earlier creation left,
 * and failures go through fail().
 */
#include "kavisto/private_files.h"

#include "kavisto/channels/log_categories.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::private_files {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Reads errno, so it must be called straight after the failing call. It returns false so that
// callers can return its result.
bool fail(const char* what, const QString& path)
{
    qCWarning(lcStore).noquote() << QStringLiteral("Cannot %1 %2: %3")
                                .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool restrictToOwner(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return errno == ENOENT || fail("look at", path);
    const mode_t wanted = S_ISDIR(status.st_mode) ? kFolderMode : kFileMode;
    // The mask 07777 includes the setuid, setgid and sticky bits, so a folder with mode 02700 is
    // not taken for 0700.
    if ((status.st_mode & 07777) == wanted)
        return true;
    return ::chmod(native.constData(), wanted) == 0 || fail("restrict the access to", path);
}

bool makeFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        // Missing parents are made first: with just /a present, /a/b/c makes b, then c. Parents
        // that already exist keep their mode. The comparison with the folder itself ends the
        // recursion at the root.
        if (parent != folder && !QFileInfo::exists(parent) && !makeFolder(parent))
            return false;
        // EEXIST is accepted because another process may create the folder after the test above;
        // the isDir() test below settles what is there.
        if (::mkdir(QFile::encodeName(folder).constData(), kFolderMode) != 0 && errno != EEXIST)
            return fail("create the folder", folder);
    }
    if (!QFileInfo(folder).isDir()) {
        // No system call failed here, so errno is set by hand for the text that fail() logs.
        errno = ENOTDIR;
        return fail("create the folder", folder);
    }
    return restrictToOwner(folder);
}

bool makeFile(const QString& path)
{
    // O_EXCL leaves an existing file unopened, and the mode given here means a new file is at no
    // moment open to others.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        return fail("create the file", path);
    return restrictToOwner(path);
}

bool makeDatabaseFile(const QString& path)
{
    bool restricted = makeFile(path);
    // restrictToOwner() stands left of && so that it runs for each journal file even after an
    // earlier failure.
    for (const char* journal : {"-wal", "-shm", "-journal"})
        restricted = restrictToOwner(path + QLatin1String(journal)) && restricted;
    return restricted;
}

} // namespace kv::private_files
