#include "core/utils/stale_temporary_folders.h"

#include "core/utils/temporary_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::core {
namespace {

QStringList namePatterns()
{
    QStringList patterns;
    for (const QString& prefix : temporaryFolderPrefixes())
        patterns << prefix + QLatin1Char('*');
    return patterns;
}

// Seconds since boot at which this process started, from /proc/self/stat.
std::optional<double> secondsAfterBoot()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The command name in parentheses may hold blanks; the fields after it are plain.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // starttime is field 22 of the line, the 20th after the name.
    bool ok = false;
    const qulonglong ticks = fields.value(19).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

std::optional<qint64> bootSeconds()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const qint64 seconds = line.mid(6).trimmed().toLongLong(&ok);
            if (ok)
                return seconds;
        }
    }
    return std::nullopt;
}

// Whether the instances whose folders lie under one temporary folder still run. The lock of an
// ended instance is held here until the sweep is over, so that no one takes its name meanwhile,
// and its file goes then.
class InstanceLocks {
public:
    explicit InstanceLocks(QString folder) : m_folder(std::move(folder)) {}
    InstanceLocks(const InstanceLocks&) = delete;
    InstanceLocks& operator=(const InstanceLocks&) = delete;
    ~InstanceLocks()
    {
        for (auto it = m_ended.cbegin(); it != m_ended.cend(); ++it) {
            if (it.value() >= 0) {
                ::unlink(QFile::encodeName(instanceLockPath(m_folder, it.key())).constData());
                ::close(it.value());
            }
        }
    }

    bool ended(const QString& instance)
    {
        if (m_running.contains(instance))
            return false;
        if (m_ended.contains(instance))
            return true;
        const QByteArray path = QFile::encodeName(instanceLockPath(m_folder, instance));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat status {};
        if (fd < 0) {
            // No lock file: its instance ended and an earlier sweep took the file. Anything else
            // (not ours, a link) leaves the folders alone.
            if (errno != ENOENT) {
                m_running.insert(instance);
                return false;
            }
            m_ended.insert(instance, -1);
            return true;
        }
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            m_running.insert(instance);
            return false;
        }
        m_ended.insert(instance, fd);
        return true;
    }

private:
    QString m_folder;
    QSet<QString> m_running;
    QHash<QString, int> m_ended; // the descriptor holding its lock, -1 without a file
};

bool isOwnFolder(const QString& path)
{
    struct stat status {};
    // lstat: a link under one of our names is not ours to follow.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::getuid();
}

bool changedBefore(const QString& path, const QDateTime& startedAt)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const qint64 changedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(changedMs) < startedAt;
}

} // namespace

QStringList sweepStaleTemporaryFolders(const QString& temporaryFolder, const QDateTime& startedAt)
{
    QStringList removed;
    InstanceLocks instances(temporaryFolder);
    const QDir folder(temporaryFolder);
    const QStringList prefixes = temporaryFolderPrefixes();
    const QFileInfoList candidates =
        folder.entryInfoList(namePatterns(), QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& candidate : candidates) {
        if (!isOwnFolder(candidate.filePath()))
            continue;
        std::optional<QString> instance;
        for (const QString& prefix : prefixes) {
            if (!instance)
                instance = instanceOfTemporaryFolder(candidate.fileName(), prefix);
        }
        // A folder of an older version has no instance to ask: it ended when it is older than
        // this process, which holds this profile's lock.
        const bool ended = instance ? instances.ended(*instance) : changedBefore(candidate.filePath(), startedAt);
        // Links inside are removed, never followed.
        if (ended && QDir(candidate.filePath()).removeRecursively())
            removed << candidate.filePath();
    }
    // Lock files whose instance ended without folders left.
    const QStringList lockFiles =
        folder.entryList({QLatin1String(kInstanceLockPrefix) + QLatin1Char('*') + QLatin1String(kInstanceLockSuffix)},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : lockFiles) {
        const QString instance = name.mid(qsizetype(std::strlen(kInstanceLockPrefix)))
                                     .chopped(qsizetype(std::strlen(kInstanceLockSuffix)));
        instances.ended(instance);
    }
    return removed;
}

QDateTime processStartTime()
{
    const auto afterBoot = secondsAfterBoot();
    const auto boot = bootSeconds();
    if (!afterBoot || !boot)
        return QDateTime::currentDateTime();
    return QDateTime::fromMSecsSinceEpoch(*boot * 1000 + qint64(*afterBoot * 1000));
}

} // namespace kv::core
