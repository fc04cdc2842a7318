/*
 * Makes the program's folders under a shared temporary folder and marks each with the running
 * instance. makeTemporaryFolder() asks heldInstance() for the instance of that parent, which on
 * first use creates and locks a lock file through takeNewLock(); the instance then stands in the
 * folder's name between prefix and random suffix. The held locks sit in one map behind a mutex,
 * keyed by absolute parent path, until releaseHeldLocks() runs as the application object goes. The
 * copy helpers write and remove single files and use no lock state.
 */
#include "core/utils/temporary_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::core {
namespace {

constexpr int kInstanceLength = 12;

QString newInstanceName()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name;
    // The array's size counts the closing null; less one, bounded() gives 0 to 35, an index for
    // each of the 36 letters and digits.
    for (int i = 0; i < kInstanceLength; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return name;
}

struct HeldLock {
    QString instance;
    QString path;
    int fd = -1;
};

// The lock this process holds in each temporary folder it made folders in, by that folder.
std::mutex heldGuard;
QHash<QString, HeldLock>& heldLocks()
{
    static QHash<QString, HeldLock> locks;
    return locks;
}

// A program that ends normally takes its lock files away; a killed one leaves them to the sweep.
void releaseHeldLocks()
{
    std::lock_guard lock(heldGuard);
    // Unlinked while still locked: closing first would let another process lock a file that is
    // about to lose its name.
    for (const HeldLock& held : std::as_const(heldLocks())) {
        ::unlink(QFile::encodeName(held.path).constData());
        ::close(held.fd);
    }
    heldLocks().clear();
}

[[noreturn]] void failWith(const std::string& what, const QString& path)
{
    // Read first, since building the message below may change errno.
    const int error = errno;
    throw std::runtime_error(what + " " + QFile::encodeName(path).toStdString() + ": "
                             + std::generic_category().message(error));
}

// A new lock file under `parent`, locked by this process for as long as it runs.
HeldLock takeNewLock(const QString& parent)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        HeldLock held;
        held.instance = newInstanceName();
        held.path = instanceLockPath(parent, held.instance);
        const QByteArray native = QFile::encodeName(held.path);
        // O_EXCL makes a name already taken fail with EEXIST, which only costs another attempt.
        // O_CLOEXEC keeps a program started later from inheriting the descriptor, and with it the
        // lock.
        held.fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (held.fd < 0) {
            if (errno == EEXIST)
                continue;
            failWith("cannot make the lock file", held.path);
        }
        // A sweep may have taken the new file between its making and the lock, and removed it:
        // the lock then holds a file nobody finds.
        struct stat locked {};
        struct stat named {};
        // The same device and inode on both sides mean the path still leads to the locked file.
        // Otherwise the descriptor is closed and a new name tried, 16 attempts at most.
        if (::flock(held.fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(held.fd, &locked) == 0
            && ::lstat(native.constData(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino)
            return held;
        ::close(held.fd);
    }
    throw std::runtime_error("cannot take a lock file in " + QFile::encodeName(parent).toStdString());
}

// This process's instance under `parent`, its lock taken on first use.
QString heldInstance(const QString& parent)
{
    static std::once_flag hooked;
    std::call_once(hooked, [] { qAddPostRoutine(releaseHeldLocks); });
    const QString key = QDir(parent).absolutePath();
    // Held across takeNewLock() too, so two threads making their first folder under one parent at
    // once end up with the same instance.
    std::lock_guard lock(heldGuard);
    auto found = heldLocks().find(key);
    // A lock file someone removed (with the whole temporary folder) names this instance no more.
    struct stat status {};
    if (found != heldLocks().end() && (::fstat(found->fd, &status) != 0 || status.st_nlink == 0)) {
        ::close(found->fd);
        heldLocks().erase(found);
        found = heldLocks().end();
    }
    if (found == heldLocks().end())
        found = heldLocks().insert(key, takeNewLock(key));
    return found->instance;
}

} // namespace

QString temporaryFolderPrefix(TemporaryFolderKind kind)
{
    switch (kind) {
    case TemporaryFolderKind::albumHandOver:
        return QStringLiteral("kavisto-album-handover-");
    case TemporaryFolderKind::albumPdf:
        return QStringLiteral("kavisto-album-pdf-");
    case TemporaryFolderKind::compressed:
        return QStringLiteral("kavisto-compressed-");
    case TemporaryFolderKind::distribution:
        return QStringLiteral("kavisto-distribution-");
    case TemporaryFolderKind::picked:
        return QStringLiteral("kavisto-picked-");
    case TemporaryFolderKind::thumbnail:
        return QStringLiteral("kavisto-thumbnail-");
    case TemporaryFolderKind::pdfFonts:
        return QStringLiteral("kavisto-pdf-fonts-");
    }
    return QStringLiteral("kavisto-");
}

QStringList temporaryFolderPrefixes()
{
    QStringList prefixes;
    // Kept by hand: a new enum value needs an entry here as well as a case above, or its prefix is
    // missing from the answer.
    for (const TemporaryFolderKind kind :
         {TemporaryFolderKind::albumHandOver, TemporaryFolderKind::albumPdf, TemporaryFolderKind::compressed,
          TemporaryFolderKind::distribution, TemporaryFolderKind::picked, TemporaryFolderKind::thumbnail,
          TemporaryFolderKind::pdfFonts})
        prefixes << temporaryFolderPrefix(kind);
    return prefixes;
}

QString instanceLockPath(const QString& parent, const QString& instance)
{
    return QDir(parent).filePath(QLatin1String(kInstanceLockPrefix) + instance + QLatin1String(kInstanceLockSuffix));
}

std::optional<QString> instanceOfTemporaryFolder(const QString& name, const QString& prefix)
{
    // After the prefix "kavisto-picked-", the rest "abc123def456-Xy12Zk" gives "abc123def456". A
    // rest of only "Xy12Zk" is too short and has no dash, so it gives none.
    static const QRegularExpression named(QStringLiteral("^([a-z0-9]{%1})-.").arg(kInstanceLength));
    if (!name.startsWith(prefix))
        return std::nullopt;
    const QRegularExpressionMatch match = named.match(name.mid(prefix.size()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString makeTemporaryFolder(const QString& parent, TemporaryFolderKind kind)
{
    // Comes before the folder is made: the lock must be held by the time a folder bearing this
    // instance exists, or a sweep could take its run for ended.
    const QString instance = heldInstance(parent);
    QTemporaryDir made(QDir(parent).filePath(temporaryFolderPrefix(kind) + instance + QStringLiteral("-XXXXXX")));
    if (!made.isValid())
        throw std::runtime_error("cannot make a temporary folder in " + QFile::encodeName(parent).toStdString() + ": "
                                 + made.errorString().toStdString());
    // Without this the new folder would be deleted as `made` goes out of scope on return.
    made.setAutoRemove(false);
    return made.path();
}

bool removeCompressedCopy(const QString& copy)
{
    const QFileInfo info(copy);
    if (info.exists() && !QFile::remove(copy))
        return false;
    QDir folder = info.dir();
    const QString name = folder.dirName();
    // rmdir() takes a name inside its directory, hence the step up. It refuses a folder that still
    // holds something, so other copies stay, and its result does not change the answer.
    if (name.startsWith(temporaryFolderPrefix(TemporaryFolderKind::compressed)) && folder.cdUp())
        folder.rmdir(name);
    return true;
}

std::optional<QString> writeTemporaryCopy(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    // write() may only fill a buffer, so an error such as a full disk can first show in flush() or
    // close(); success is told after all three.
    if (file.write(bytes) == bytes.size() && file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return std::nullopt;
    }
    const QString error = file.errorString();
    file.close();
    QFile::remove(path);
    return error;
}

void writeTemporaryCopyOrThrow(const QString& path, const QByteArray& bytes)
{
    if (const std::optional<QString> error = writeTemporaryCopy(path, bytes))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + error->toStdString());
}

TemporaryFolder::TemporaryFolder(const QString& parent, TemporaryFolderKind kind)
    : m_path(makeTemporaryFolder(parent, kind))
{
}

TemporaryFolder::~TemporaryFolder()
{
    if (!m_released)
        QDir(m_path).removeRecursively();
}

QString TemporaryFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

} // namespace kv::core
