/*
 * Manages the project folders under the user's documents folder and copies files to a given place.
 * Project paths come from projectFolder(), which checks the id and asks the platform for the
 * documents folder; ensureProjectFolder() builds on it and creates what is absent. The private
 * helpers report problems by throwing or by returning false, while the public coroutines log them
 * and answer false, nullopt or nothing. Copying and restricting folders run on a worker thread, as
 * both go to the disk.
 */
#include "core/services/local_storage_service.h"

#include "core/logging/log_categories.h"
#include "core/platform/standard_directories.h"
#include "core/utils/file_names.h"
#include "core/utils/worker.h"
#include "kavisto/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <system_error>

namespace kv::core {
namespace {

// The documents folder is kept apart from the full path because the two are created differently:
// it belongs to the user, while the folders below it are private to their owner.
struct ProjectFolder {
    QString documents;
    // Ends in "/".
    QString path;
};

// The project's folder and the documents folder it lies under; throws on any problem.
QCoro::Task<ProjectFolder> projectFolder(QString projectId)
{
    // The id becomes one part of a path, so it is checked before being joined: ".." or "a/b" would
    // lead out of the projects folder.
    if (!LocalStorageService::isSafeFolderName(projectId))
        throw std::runtime_error("project id is not a plain folder name: " + projectId.toStdString());
    const QString documents = co_await app::StandardDirectories::documentsDirectory();
    if (documents.isEmpty())
        throw std::runtime_error("documents directory not found");
    co_return ProjectFolder{documents, documents + QStringLiteral("/kavisto/projects/") + projectId + QLatin1Char('/')};
}

// Builds the folder path and makes sure the folder exists; throws on any problem.
QCoro::Task<QString> ensureProjectFolder(QString projectId, bool log)
{
    const ProjectFolder folder = co_await projectFolder(projectId);
    if (log)
        qCInfo(lcFiles).noquote() << "📁 Project folder:" << folder.path;
    // An existing folder is used as it is, and its mode is not touched here;
    // restrictProjectFolders() deals with that. cleanPath() takes off the closing "/" before the
    // folder is made.
    if (!QDir(folder.path).exists()) {
        // kavisto/, projects/ and the project's folder are made for the owner alone.
        if (!QDir().mkpath(folder.documents) || !private_files::makeFolder(QDir::cleanPath(folder.path)))
            throw std::runtime_error("could not create folder " + folder.path.toStdString());
    }
    co_return folder.path;
}

// The mode a new file of this user gets: 0666 less the umask, which only /proc tells without
// changing it.
QFileDevice::Permissions newFilePermissions()
{
    // Used when the status file cannot be opened or holds no readable Umask line.
    uint umask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The 6 characters of "Umask:" and the white space are dropped and the rest is
                // read as octal: "0022" becomes 022.
                const uint read = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    umask = read;
            }
        }
    }
    // With a umask of 022 this is 0644: the owner reads and writes, the others read. No execute
    // bit can appear, as 0666 has none.
    const uint mode = 0666u & ~umask;
    QFileDevice::Permissions permissions;
    // Qt's permission flags do not have the numeric values of the Unix mode bits, so they are
    // mapped one by one.
    const std::pair<uint, QFileDevice::Permission> bits[] = {
        {0400, QFileDevice::ReadOwner}, {0200, QFileDevice::WriteOwner}, {0040, QFileDevice::ReadGroup},
        {0020, QFileDevice::WriteGroup}, {0004, QFileDevice::ReadOther}, {0002, QFileDevice::WriteOther}};
    for (const auto& [bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
}

// Copies through a temporary name in the destination folder, then renames over the target,
// so a failed copy never leaves a half-written file in place of the old one.
bool copyReplacing(const QString& source, const QString& destination)
{
    if (!QFileInfo(source).isFile()) {
        qCWarning(lcFiles).noquote() << "❌ Copy failed, source missing:" << source;
        return false;
    }
    // The destination's folder has to exist already; it is not created here.
    const QFileInfo target(destination);
    if (!target.dir().exists()) {
        qCWarning(lcFiles).noquote() << "❌ Copy failed, folder missing:" << target.dir().path();
        return false;
    }
    // Being in the destination's own folder keeps the rename within one file system, where it
    // replaces the target in one step.
    const QString temporary = temporaryFilePath(target.path());
    // The umask does not change while the program runs.
    static const QFileDevice::Permissions kNewFilePermissions = newFilePermissions();
    // A copy takes its source's mode; one leaving the project folder (an export) is the user's
    // to share, as any file they make.
    if (!QFile::copy(source, temporary) || !QFile::setPermissions(temporary, kNewFilePermissions)) {
        // Reached when either the copy or the change of mode fails, so a complete copy with the
        // wrong mode is removed too.
        QFile::remove(temporary);
        qCWarning(lcFiles).noquote() << "❌ Copy failed:" << source << "->" << destination;
        return false;
    }
    std::error_code error;
    // QFile::rename() refuses an existing target, whereas this call replaces it. The error_code
    // form reports failure without throwing, which leaves room to remove the temporary file.
    std::filesystem::rename(temporary.toStdString(), destination.toStdString(), error);
    if (error) {
        QFile::remove(temporary);
        qCWarning(lcFiles).noquote() << "❌ Copy failed:" << destination << QString::fromStdString(error.message());
        return false;
    }
    return true;
}

} // namespace

// Problems are logged and not passed on, so the caller cannot tell whether the folders were
// restricted.
QCoro::Task<void> LocalStorageService::restrictProjectFolders()
{
    try {
        const QString documents = co_await app::StandardDirectories::documentsDirectory();
        if (!documents.isEmpty())
            co_await onWorker(&LocalStorageService::restrictProjectFoldersUnder, documents);
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "❌ Project folders not restricted to their owner:" << error.what();
    } catch (...) {
        qCWarning(lcFiles) << "❌ Project folders not restricted to their owner: unknown error";
    }
}

void LocalStorageService::restrictProjectFoldersUnder(const QString& documentsFolder)
{
    const QString kavisto = QDir(documentsFolder).filePath(QStringLiteral("kavisto"));
    const QString projects = QDir(kavisto).filePath(QStringLiteral("projects"));
    // The two parents come first, then the direct children of projects; what lies inside a project
    // is not visited. Hidden folders are included because an id such as ".x" passes
    // isSafeFolderName().
    QStringList folders{kavisto, projects};
    // Links are left alone: what they point at is not this program's.
    for (const QString& project : QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        folders << QDir(projects).filePath(project);
    for (const QString& folder : folders) {
        // A failure is logged and the loop goes on with the next folder.
        if (!private_files::restrictToOwner(folder))
            qCWarning(lcFiles).noquote() << "❌ Could not restrict to its owner:" << folder;
    }
}

bool LocalStorageService::isSafeFolderName(const QString& projectId)
{
    // Accepts a text that can stand as a single path part: "my album" passes, while "", ".", ".."
    // and "a/b" do not.
    return !projectId.isEmpty() && projectId != QLatin1String(".") && projectId != QLatin1String("..")
        && !projectId.contains(QLatin1Char('/')) && !projectId.contains(QLatin1Char('\\'))
        && !projectId.contains(QChar(u'\0'));
}

QCoro::Task<bool> LocalStorageService::isInsideProjectFolder(QString projectId, QString path)
{
    try {
        // Uses projectFolder() rather than ensureProjectFolder(), so asking the question creates
        // nothing. An error also answers false, the same as a path outside.
        co_return isInsideFolder((co_await projectFolder(projectId)).path, path);
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "❌ Failed to check a path against the project folder:" << error.what();
    } catch (...) {
        qCWarning(lcFiles) << "❌ Failed to check a path against the project folder: unknown error";
    }
    co_return false;
}

bool LocalStorageService::isInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // Canonical paths have links and ".." resolved, so a link inside the folder that points
    // elsewhere counts as outside. The result is empty for something that does not exist, which
    // makes the answer false for a file yet to be written.
    QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    // Without the closing slash, "/p/a" would also match "/p/ab/x". With it, the folder itself
    // does not count as inside.
    if (!canonicalFolder.endsWith(QLatin1Char('/')))
        canonicalFolder += QLatin1Char('/');
    return canonicalPath.startsWith(canonicalFolder);
}

QCoro::Task<bool> LocalStorageService::createProjectFolderStructure(QString projectId)
{
    try {
        co_await ensureProjectFolder(projectId, true);
        co_return true;
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "❌ Failed to create project folder:" << error.what();
    } catch (...) {
        qCWarning(lcFiles) << "❌ Failed to create project folder: unknown error";
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> LocalStorageService::getLocalStorageRootPath(QString projectId)
{
    try {
        // Creates the folder when it is absent, like createProjectFolderStructure(), but returns
        // the path, ending in "/", and does not log it.
        co_return co_await ensureProjectFolder(projectId, false);
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "❌ Failed to get project folder:" << error.what();
    } catch (...) {
        qCWarning(lcFiles) << "❌ Failed to get project folder: unknown error";
    }
    co_return std::nullopt;
}

QCoro::Task<bool> LocalStorageService::writeFileToLocalFolder(QString sourceFilePath, QString destinationPath)
{
    try {
        // copyReplacing() logs its own failures and returns false; the handlers below are for
        // exceptions. An existing destination file is replaced.
        co_return co_await onWorker(copyReplacing, sourceFilePath, destinationPath);
    } catch (const std::exception& error) {
        qCWarning(lcFiles).noquote() << "❌ Failed to write file to local folder:" << error.what();
    } catch (...) {
        qCWarning(lcFiles) << "❌ Failed to write file to local folder: unknown error";
    }
    co_return false;
}

} // namespace kv::core
