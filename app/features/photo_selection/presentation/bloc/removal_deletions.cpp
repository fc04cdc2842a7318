/*
 * Deletes one file or one folder after the same series of checks: something of the right kind
 * stands there, no remaining item uses it, and it lies inside the project. Each check that fails
 * ends the call without touching the disk. Only an error from the removal itself makes a file
 * deletion report false.
 */
#include "features/photo_selection/presentation/bloc/removal_deletions.h"

#include "core/logging/log_categories.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace kv::photo_selection::removal_deletions {
namespace {

namespace fs = std::filesystem;

// The path with its folder resolved but not its last part, so a link is judged where it stands.
QString realLocation(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    // A folder that does not exist has no canonical path; the empty result then makes liesInside
    // refuse.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

bool liesInside(const QString& projectFolder, const QString& path)
{
    const QString root = QFileInfo(projectFolder).canonicalFilePath();
    const QString location = realLocation(path);
    // The slash keeps siblings out: with the root /data/p1, /data/p10/a.jpg does not match, and
    // neither does the root itself.
    return !root.isEmpty() && !location.isEmpty() && location.startsWith(root + QLatin1Char('/'));
}

fs::file_status statusOf(const QString& path)
{
    std::error_code error;
    // Looks at the link instead of its target, so a dangling link still exists for the callers and
    // can be removed.
    return fs::symlink_status(fs::path(path.toStdString()), error);
}

} // namespace

bool deleteFile(QString projectFolder, QString path, QSet<QString> stillUsed)
{
    const fs::file_status status = statusOf(path);
    // A folder without an entry list arrives here as a leaf; it counts as done and is left to
    // deleteFolder.
    if (!fs::exists(status) || fs::is_directory(status))
        return true;
    if (stillUsed.contains(QDir::cleanPath(path))) {
        qCDebug(lcSelection).noquote() << "Keeping" << path << "- another item still uses it";
        return true;
    }
    if (!liesInside(projectFolder, path)) {
        qCWarning(lcSelection).noquote() << "Not deleting" << path << "- it lies outside the project folder";
        return true;
    }
    std::error_code error;
    fs::remove(fs::path(path.toStdString()), error);
    if (error) {
        qCWarning(lcSelection).noquote() << "Failed to delete local file " + path + ": " + QString::fromStdString(error.message());
        return false;
    }
    return true;
}

void deleteFolder(QString projectFolder, QString path, QSet<QString> stillUsed)
{
    const fs::file_status status = statusOf(path);
    if (!fs::exists(status) || !(fs::is_directory(status) || fs::is_symlink(status)))
        return;
    const QString folder = QDir::cleanPath(path);
    for (const QString& used : stillUsed) {
        // For the folder /p/a, a used /p/a/x.jpg keeps everything, while /p/ab/x.jpg does not. The
        // used paths must be cleaned like the folder for this to match.
        if (used == folder || used.startsWith(folder + QLatin1Char('/'))) {
            qCDebug(lcSelection).noquote() << "Keeping folder" << path << "- another item still uses" << used;
            return;
        }
    }
    if (!liesInside(projectFolder, path)) {
        qCWarning(lcSelection).noquote() << "Not deleting folder" << path << "- it lies outside the project folder";
        return;
    }
    std::error_code error;
    fs::remove_all(fs::path(path.toStdString()), error);
    if (error)
        qCWarning(lcSelection).noquote() << "Failed to delete folder " + path + ": " + QString::fromStdString(error.message());
}

} // namespace kv::photo_selection::removal_deletions
