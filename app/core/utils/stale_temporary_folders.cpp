#include "core/utils/stale_temporary_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace kv::core {
namespace {

QStringList namePatterns()
{
    QStringList patterns;
    for (const QString& prefix : kTemporaryFolderPrefixes)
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

} // namespace

QStringList sweepStaleTemporaryFolders(const QString& temporaryFolder, const QDateTime& startedAt)
{
    QStringList removed;
    const QDir folder(temporaryFolder);
    const QFileInfoList candidates =
        folder.entryInfoList(namePatterns(), QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& candidate : candidates) {
        struct stat status {};
        // lstat: a link under one of our names is not ours to follow.
        if (::lstat(QFile::encodeName(candidate.filePath()).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
            || status.st_uid != ::getuid())
            continue;
        const qint64 changedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        if (QDateTime::fromMSecsSinceEpoch(changedMs) >= startedAt)
            continue;
        // Links inside are removed, never followed.
        if (QDir(candidate.filePath()).removeRecursively())
            removed << candidate.filePath();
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
