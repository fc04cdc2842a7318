#include "features/photo_selection/domain/services/import_copies.h"

#include "core/logging/log_categories.h"
#include "core/utils/file_names.h"
#include "core/utils/user_file.h"
#include "kavisto/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::photo_selection::import_copies {
namespace {

// Makes the folder and its missing parents, noting each one made.
bool ensureFolder(const QString& folder, QStringList& created)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    const QString parent = info.path();
    if (parent == folder || !ensureFolder(parent, created))
        return false;
    // The owner's alone, as the project folder.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return QFileInfo(folder).isDir();
    created.append(folder);
    return true;
}

bool inUse(const QString& path)
{
    // A dangling link still holds its name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves the temporary file to `target` unless something stands there; errno tells why not.
bool moveWithoutReplacing(const QByteArray& temporary, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (::link(temporary.constData(), target.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    return true;
}

} // namespace

Plan plan(QList<Copy> copies)
{
    Plan result;
    QSet<QString> taken;
    for (Copy& copy : copies) {
        const QFileInfo target(copy.destination);
        const QString folder = target.path();
        if (!ensureFolder(folder, result.createdFolders)) {
            result.error = QStringLiteral("could not create folder ") + folder;
            removeCopies({}, result.createdFolders);
            result.createdFolders.clear();
            return result;
        }
        const QString candidate = core::freeFilePath(
            folder, target.fileName(), [&taken](const QString& path) { return taken.contains(path) || inUse(path); });
        taken.insert(candidate);
        copy.destination = candidate;
    }
    result.copies = std::move(copies);
    return result;
}

std::optional<QString> copyKeepingExisting(QString source, QString destination)
{
    if (const auto refusal = core::checkUserFile(source, core::kMaxImportFileBytes)) {
        qCWarning(lcImport).noquote() << "Not imported:" << refusal->message;
        return std::nullopt;
    }
    const QFileInfo target(destination);
    const QString temporary = core::temporaryFilePath(target.path());
    // The kernel copies the bytes (no round trip through this process), which leaves the CPU
    // to the UI thread.
    std::error_code copyError;
    std::filesystem::copy_file(std::filesystem::path(QFile::encodeName(source).toStdString()),
        std::filesystem::path(QFile::encodeName(temporary).toStdString()), copyError);
    if (copyError) {
        QFile::remove(temporary);
        qCWarning(lcImport).noquote() << "Error writing file to local folder:" << source << "->" << destination
                             << QString::fromStdString(copyError.message());
        return std::nullopt;
    }
    // The copy takes its source's mode; in the project folder it is the owner's alone. (It logs why not.)
    if (!private_files::restrictToOwner(temporary)) {
        QFile::remove(temporary);
        return std::nullopt;
    }
    const QByteArray temporaryName = QFile::encodeName(temporary);
    QString candidate = destination;
    for (int number = 2;; ++number) {
        if (moveWithoutReplacing(temporaryName, QFile::encodeName(candidate)))
            return candidate;
        if (errno != EEXIST)
            break;
        candidate = target.dir().filePath(core::numberedFileName(target.fileName(), number));
    }
    qCWarning(lcImport).noquote() << "Error writing file to local folder:" << destination << std::strerror(errno);
    QFile::remove(temporary);
    return std::nullopt;
}

void removeCopies(QStringList files, QStringList createdFolders)
{
    for (const QString& file : files) {
        if (!QFile::remove(file) && QFileInfo::exists(file))
            qCWarning(lcImport).noquote() << "Could not take back the imported copy" << file;
    }
    for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
        QDir().rmdir(*it); // only when empty
}

} // namespace kv::photo_selection::import_copies
