/*
 * Walks down a chain of folders by descriptor, checking each level below the base, and then reads
 * or replaces files relative to the last one. The object owns exactly one descriptor, and its
 * destructor closes it on each early return. Because later calls use that descriptor and not the
 * path, they keep reaching the folder that was checked even if its path is renamed or replaced.
 * Failures come back as an empty optional or false, and the reason goes to an out-parameter that
 * may be null.
 */
#include "core/utils/own_folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::core {
namespace {

// Bounds the new draws after a name collision; another error ends the attempts at once.
constexpr int kTemporaryNameTries = 8;

void tell(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

void refuse(OwnFolder::Refusal* refusal, OwnFolder::Refusal::Kind kind, const QString& message)
{
    if (refusal)
        *refusal = OwnFolder::Refusal{kind, message};
}

// Thread-safe, unlike strerror.
QString systemError(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

// O_NOFOLLOW looks only at the last component of a name, so each call is to open a single level.
// O_CLOEXEC keeps the descriptor out of programs started later.
int openFolderAt(int parent, const QByteArray& name)
{
    return ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Why the opened folder is not the user's own; empty when it is.
QString distrust(int descriptor)
{
    // Asking the open descriptor, not the path, ties the answer to the very folder that is used
    // afterwards.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return systemError(errno);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    // Either bit is enough to refuse: mode 0755 passes, 0775 fails on the group bit.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("writable by others");
    return {};
}

// write() may take fewer bytes than offered, so the loop goes on from the count reached so far and
// repeats a call interrupted by a signal. Empty input succeeds without a write.
bool writeAll(int descriptor, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

std::optional<OwnFolder> OwnFolder::open(const QString& base, const QStringList& levels, Missing missing,
                                         Refusal* refusal)
{
    using Kind = Refusal::Kind;
    const QByteArray basePath = QFile::encodeName(base);
    // An existing base is fine, hence EEXIST. mkdir makes one level only, so the parent of the
    // base must already exist.
    if (missing == Missing::Create && ::mkdir(basePath.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(refusal, Kind::failed, base + QStringLiteral(": ") + systemError(errno));
        return std::nullopt;
    }
    OwnFolder folder(::open(basePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.m_descriptor < 0) {
        refuse(refusal, errno == ENOENT ? Kind::missing : Kind::failed, base + QStringLiteral(": ") + systemError(errno));
        return std::nullopt;
    }
    QString path = base;
    for (const QString& level : levels) {
        path += QLatin1Char('/') + level;
        const QByteArray name = QFile::encodeName(level);
        int next = openFolderAt(folder.m_descriptor, name);
        if (next < 0 && errno == ENOENT && missing == Missing::Create) {
            // EEXIST means that someone else made the level since the failed open. It is then
            // opened and checked like one that was there from the start.
            if (::mkdirat(folder.m_descriptor, name.constData(), 0700) != 0 && errno != EEXIST) {
                refuse(refusal, Kind::failed, path + QStringLiteral(": ") + systemError(errno));
                return std::nullopt;
            }
            next = openFolderAt(folder.m_descriptor, name);
        }
        if (next < 0) {
            // O_NOFOLLOW refuses a link with ELOOP, O_DIRECTORY anything but a folder with ENOTDIR.
            const int error = errno;
            if (error == ELOOP || error == ENOTDIR)
                refuse(refusal, Kind::untrusted, path + (error == ELOOP ? QStringLiteral(": a link") : QStringLiteral(": not a folder")));
            else
                refuse(refusal, error == ENOENT ? Kind::missing : Kind::failed, path + QStringLiteral(": ") + systemError(error));
            return std::nullopt;
        }
        // The assignment closes the parent, which is no longer needed now that the next level is
        // open. Taking ownership before the check also lets a refusal close the new descriptor.
        folder = OwnFolder(next);
        if (const QString reason = distrust(next); !reason.isEmpty()) {
            refuse(refusal, Kind::untrusted, path + QStringLiteral(": ") + reason);
            return std::nullopt;
        }
    }
    return folder;
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
OwnFolder::OwnFolder(OwnFolder&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

OwnFolder::~OwnFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<QByteArray> OwnFolder::read(const QString& name, qint64 maxBytes) const
{
    // What kind of file this is can be asked only once it is open, so the flags must suit special
    // files too: O_NOCTTY keeps a terminal device from becoming the controlling terminal.
    const int file = ::openat(m_descriptor, QFile::encodeName(name).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QByteArray> bytes;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes) {
        // The file may grow while it is read: never more than the bound.
        const qsizetype limit = qsizetype(maxBytes) + 1;
        // The spare byte lets an unchanged file reach its end without a resize. With maxBytes 100
        // and a file of 40 bytes the buffer starts at 41; if the file grows it becomes 82, then
        // 101, the limit.
        QByteArray data(qsizetype(status.st_size) + 1, Qt::Uninitialized);
        qsizetype length = 0;
        bool failed = false;
        while (length < limit) {
            if (length == data.size())
                data.resize(std::min(limit, 2 * data.size()));
            const ssize_t step = ::read(file, data.data() + length, size_t(data.size() - length));
            if (step < 0 && errno == EINTR)
                continue;
            // A read error discards what was read so far, so a partial file is never handed out as
            // a whole one.
            if (step < 0)
                failed = true;
            if (step <= 0)
                break;
            length += step;
        }
        // The limit is one byte above the bound, so reaching it proves that the file grew too
        // large. Truncating drops the uninitialized rest of the buffer.
        if (!failed && length <= maxBytes) {
            data.truncate(length);
            bytes = std::move(data);
        }
    }
    ::close(file);
    return bytes;
}

bool OwnFolder::replace(const QString& name, const QByteArray& bytes, QString* why) const
{
    QByteArray temporary;
    int file = -1;
    for (int attempt = 0; attempt < kTemporaryNameTries && file < 0; ++attempt) {
        temporary = "kavisto-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        // O_EXCL refuses a name that already exists, even as a link, so the bytes only go into a
        // file created here.
        file = ::openat(m_descriptor, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0 && errno != EEXIST)
            break;
    }
    if (file < 0) {
        tell(why, systemError(errno));
        return false;
    }
    const bool written = writeAll(file, bytes);
    // Kept because close() may overwrite errno before the message is built.
    const int writeError = errno;
    // close() can report a write error that came late, so its failure counts as a failed write.
    const bool closed = ::close(file) == 0;
    if (!written || !closed) {
        tell(why, systemError(written ? errno : writeError));
        ::unlinkat(m_descriptor, temporary.constData(), 0);
        return false;
    }
    // Both names lie in the same folder, so the rename replaces the target in one step. A link
    // under that name is itself replaced, not followed.
    if (::renameat(m_descriptor, temporary.constData(), m_descriptor, QFile::encodeName(name).constData()) != 0) {
        // The reason is taken before the cleanup, whose unlinkat may change errno.
        tell(why, systemError(errno));
        ::unlinkat(m_descriptor, temporary.constData(), 0);
        return false;
    }
    return true;
}

} // namespace kv::core
