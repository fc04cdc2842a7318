// The program's own folders under the temporary folder: run folders, picked and compressed
// copies, album PDF downloads. Profiles of one user share the temporary folder, so each folder's
// name carries the running instance that made it ("kavisto-picked-<instance>-XXXXXX"), and that
// instance holds a lock on "kavisto-instance-<instance>.lock" beside it for as long as it runs.
// The lock goes with its process, also a killed one: the sweep at start removes only folders of
// instances whose lock it can take.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::core {

enum class TemporaryFolderKind { albumHandOver, albumPdf, compressed, distribution, picked, thumbnail, pdfFonts };

// "kavisto-album-handover-", "kavisto-album-pdf-", ...
QString temporaryFolderPrefix(TemporaryFolderKind kind);
// Every kind's prefix.
QStringList temporaryFolderPrefixes();

// Makes a fresh folder of that kind directly under `parent` (mode 0700) and answers its path;
// throws std::runtime_error with the reason when it cannot. Any thread.
QString makeTemporaryFolder(const QString& parent, TemporaryFolderKind kind);

// Removes a copy the upload compression made, then its compressed-copies folder once that is
// empty. False when the copy stays. Any thread: on a disk that discards freed blocks, a removal
// can wait on the device for a tenth of a second.
bool removeCompressedCopy(const QString& copy);

// Writes a copy into one of these folders, replacing a file of that name. Not synced to disk: the
// copy lives only until its caller has used it, and a crash leaves it to the sweep at start; a
// sync per copy made each compression wait on the disk. A failed write leaves no partial file.
// Answers why it failed, or nothing. Any thread.
std::optional<QString> writeTemporaryCopy(const QString& path, const QByteArray& bytes);
// The same for a job that fails as a whole: throws std::runtime_error with the path and why.
void writeTemporaryCopyOrThrow(const QString& path, const QByteArray& bytes);

// The instance a folder's name (its last segment, a kind's prefix included) names; none for
// names without one, as older versions made them.
std::optional<QString> instanceOfTemporaryFolder(const QString& name, const QString& prefix);

// The lock file of an instance under `parent`.
QString instanceLockPath(const QString& parent, const QString& instance);
// How the names of the instances' lock files start, and end.
inline constexpr const char* kInstanceLockPrefix = "kavisto-instance-";
inline constexpr const char* kInstanceLockSuffix = ".lock";

// A folder made by makeTemporaryFolder, removed with all it holds when this goes, unless it was
// released first.
class TemporaryFolder {
public:
    TemporaryFolder(const QString& parent, TemporaryFolderKind kind);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;
    // Keeps the folder when this goes.
    void release() { m_released = true; }

private:
    QString m_path;
    bool m_released = false;
};

} // namespace kv::core
