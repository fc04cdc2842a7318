// The local folder of each project: <Documents>/kavisto/projects/<projectId>/. The client photos
// there are the owner's alone: kavisto/, projects/ and each project folder are made 0700 (the
// documents folder itself is the desktop's and stays as it is).
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kv::core {

class LocalStorageService {
public:
    LocalStorageService() = delete;

    // True when the project's folder exists afterwards; false after any error.
    static QCoro::Task<bool> createProjectFolderStructure(QString projectId);
    // The project's folder path (ending in "/"), created first when missing; none after any error.
    static QCoro::Task<std::optional<QString>> getLocalStorageRootPath(QString projectId);
    // Copies a file to the given full path, replacing a file already there. The destination's
    // folder must exist.
    static QCoro::Task<bool> writeFileToLocalFolder(QString sourceFilePath, QString destinationPath);

    // Sets kavisto/, kavisto/projects/ and each project folder in it, made by a version that left
    // them open to others, to 0700; what lies inside a project folder is then out of others'
    // reach without a walk over every photo. Logs what it could not change. Run once at start.
    static QCoro::Task<void> restrictProjectFolders();
    // The same under a known documents folder. Blocks: worker threads.
    static void restrictProjectFoldersUnder(const QString& documentsFolder);

    // A project id is used as a folder name only when it is one plain path segment.
    static bool isSafeFolderName(const QString& projectId);

    // True when the path exists and its canonical form (links resolved) lies inside the
    // project's folder; false otherwise and after any error. Paths read from documents are
    // used only when this holds.
    static QCoro::Task<bool> isInsideProjectFolder(QString projectId, QString path);
    // The same test against a folder already known.
    static bool isInsideFolder(const QString& folder, const QString& path);
};

} // namespace kv::core
