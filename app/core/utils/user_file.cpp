/*
 * Judges a path by one stat() in inspect(): it must exist, be a regular file and be no longer than
 * the limit. checkUserFile() answers the refusal or nothing; requireUserFile() throws it as
 * UserFileRefused and otherwise answers the size. The file is not opened here.
 */
#include "core/utils/user_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kv::core {
namespace {

QString megabytes(qint64 bytes)
{
    // 1572864 bytes give "1.5".
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

// The refusal, or none with the file's length in `size`.
std::optional<UserFileRefusal> inspect(const QString& path, qint64 maxBytes, qint64& size)
{
    using Kind = UserFileRefusal::Kind;
    struct stat status {};
    // stat, not lstat: a link is judged by what it points at.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
        // An empty path never reaches stat(), so errno would be left from some earlier call; it
        // counts as missing.
        const int error = path.isEmpty() ? ENOENT : errno;
        if (error == ENOENT || error == ENOTDIR)
            return UserFileRefusal{Kind::missing, 0, QStringLiteral("File does not exist: ") + path};
        return UserFileRefusal{Kind::unreadable, 0,
                               QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)))};
    }
    if (!S_ISREG(status.st_mode))
        return UserFileRefusal{Kind::notRegular, 0, QStringLiteral("Not a regular file: ") + path};
    size = status.st_size;
    // A file of exactly `maxBytes` passes. `size` is already set here, so the refusal can carry
    // it.
    if (size > maxBytes)
        return UserFileRefusal{Kind::tooLarge, size,
                               QStringLiteral("File too large (%1MB, at most %2MB): %3")
                                   .arg(megabytes(size), megabytes(maxBytes), path)};
    return std::nullopt;
}

} // namespace

// The base class is initialised before the member, so the message is read before `refusal` is
// moved from.
UserFileRefused::UserFileRefused(UserFileRefusal refusal)
    : std::runtime_error(refusal.message.toStdString())
    , m_refusal(std::move(refusal))
{
}

std::optional<UserFileRefusal> checkUserFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    return inspect(path, maxBytes, size);
}

qint64 requireUserFile(const QString& path, qint64 maxBytes)
{
    qint64 size = 0;
    if (auto refusal = inspect(path, maxBytes, size))
        throw UserFileRefused(std::move(*refusal));
    return size;
}

} // namespace kv::core
