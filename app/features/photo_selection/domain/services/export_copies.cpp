/*
 * Walks the picked tree depth first and copies its files one at a time, so two files never compete
 * for the same free name. The entry function keeps one tree copier alive in its coroutine; the run
 * checks both folders first, then descends node by node, and the counters and the set of written
 * paths are shared by the whole walk. A false answer from any step ends the walk, while a skipped
 * item only raises the missing count and lets it go on.
 */
#include "features/photo_selection/domain/services/export_copies.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::photo_selection::export_copies {
namespace {

using core::LocalStorageService;

// Lets a subtree skipped as a whole still count per file: a folder holding two files and a
// subfolder with one gives 3, an empty folder 0.
int filesIn(const LocalObjectEntity& node)
{
    if (!node.isFolder())
        return 1;
    int count = 0;
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children())
            count += filesIn(child);
    }
    return count;
}

// One copy of a picked tree, with what it has counted so far.
class TreeCopy {
public:
    TreeCopy(QString projectId, QString destinationFolder, LocalObjectList pickedTree)
        : m_projectId(std::move(projectId))
        , m_destinationFolder(std::move(destinationFolder))
        , m_pickedTree(std::move(pickedTree))
    {}

    // Meant for one call per object: the counters and the written paths are not reset at the
    // start.
    QCoro::Task<CpExportResult> run();

private:
    // Copies the node (a folder with everything in it) into the folder; false after an error,
    // which stops the export.
    QCoro::Task<bool> copyInto(LocalObjectEntity node, QString folder);
    QCoro::Task<bool> copyFile(LocalObjectEntity node, QString folder);

    QString m_projectId;
    QString m_destinationFolder;
    LocalObjectList m_pickedTree;
    // Set by run() before the first copyInto(); copyFile() checks each source against it.
    QString m_projectFolder;
    QString m_destination;
    int m_missingLocalCopies = 0;
    int m_copiedFiles = 0;
    // Files this copy wrote: a later file of the same name takes a free numbered name instead.
    QSet<QString> m_written;
};

} // namespace

QCoro::Task<CpExportResult> copyPickedTree(QString projectId, QString destinationFolder, LocalObjectList pickedTree)
{
    // Lives in this coroutine's frame, and awaiting run() here keeps it there until the copying
    // ends; handing back run()'s task directly would leave that task with a destroyed object.
    TreeCopy copy(std::move(projectId), std::move(destinationFolder), std::move(pickedTree));
    co_return co_await copy.run();
}

QCoro::Task<CpExportResult> TreeCopy::run()
{
    const QString& destinationFolder = m_destinationFolder;
    // Trimming serves this check only; the path is used below as given.
    if (destinationFolder.trimmed().isEmpty()) {
        qCWarning(lcExport) << "❌ Export refused: no export folder chosen";
        co_return CpExportResult{};
    }
    const std::optional<QString> projectFolder = co_await LocalStorageService::getLocalStorageRootPath(m_projectId);
    if (!projectFolder) {
        qCWarning(lcExport) << "❌ Export failed: the project folder is not available";
        co_return CpExportResult{};
    }
    if (!QDir().mkpath(destinationFolder)) {
        qCWarning(lcExport).noquote() << "❌ Export could not create folder" << destinationFolder;
        co_return CpExportResult{};
    }
    m_projectFolder = *projectFolder;
    m_destination = QDir(destinationFolder).absolutePath();
    for (const LocalObjectEntity& node : m_pickedTree) {
        // Stops at the first error; the result still carries the counts reached so far.
        if (!co_await copyInto(node, m_destination))
            co_return CpExportResult{false, m_missingLocalCopies, m_copiedFiles};
    }
    // Every picked file was either copied or counted as missing.
    if (m_copiedFiles == 0 && m_missingLocalCopies > 0) {
        qCWarning(lcExport).noquote() << QStringLiteral("❌ Export failed: none of the %1 picked files has a usable local copy")
                                             .arg(m_missingLocalCopies);
        co_return CpExportResult{false, m_missingLocalCopies, 0, true};
    }
    qCInfo(lcExport).noquote() << QStringLiteral("📤 Exported %1 picked items: %2 files copied, %3 without a local copy")
                             .arg(m_pickedTree.size())
                             .arg(m_copiedFiles)
                             .arg(m_missingLocalCopies);
    // Missing files alone do not fail the export: 5 copied and 2 missing is a success that reports
    // 2.
    co_return CpExportResult{true, m_missingLocalCopies, m_copiedFiles};
}

QCoro::Task<bool> TreeCopy::copyInto(LocalObjectEntity node, QString folder)
{
    // Checked before the name is joined to a path, for folders and files alike, since a name such
    // as "../x" would climb out of the folder.
    if (!LocalStorageService::isSafeFolderName(node.name())) {
        qCWarning(lcExport).noquote() << "⚠️ Export skips an item whose name is not a plain file name:" << node.name();
        m_missingLocalCopies += filesIn(node);
        co_return true;
    }
    if (!node.isFolder())
        co_return co_await copyFile(std::move(node), std::move(folder));
    // A folder without a child list is not created, whereas one with an empty list is made below
    // and stays empty.
    if (!node.children())
        co_return true;
    const QString target = folder + QLatin1Char('/') + node.name();
    if (!QDir().mkpath(target)) {
        qCWarning(lcExport).noquote() << "❌ Export could not create folder" << target;
        co_return false;
    }
    // A link standing in the destination must not lead the copies elsewhere.
    if (!LocalStorageService::isInsideFolder(m_destination, target)) {
        qCWarning(lcExport).noquote() << "⚠️ Export skips a folder that leads outside the export folder:" << target;
        m_missingLocalCopies += filesIn(node);
        co_return true;
    }
    for (const LocalObjectEntity& child : *node.children()) {
        if (!co_await copyInto(child, target))
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> TreeCopy::copyFile(LocalObjectEntity node, QString folder)
{
    if (!QFileInfo(node.localFilePath()).isFile()) {
        ++m_missingLocalCopies;
        co_return true;
    }
    if (!LocalStorageService::isInsideFolder(m_projectFolder, node.localFilePath())) {
        qCWarning(lcExport).noquote() << "⚠️ Export skips a file outside the project folder:" << node.localFilePath();
        ++m_missingLocalCopies;
        co_return true;
    }
    // Only paths in m_written count as taken, so an older file of that name is replaced. Two
    // picked folders of the same name merge into one target, where a second "x.jpg" would
    // otherwise overwrite the first.
    const QString free = core::freeFilePath(
        folder, node.name(), [this](const QString& path) { return m_written.contains(path); });
    if (!co_await LocalStorageService::writeFileToLocalFolder(node.localFilePath(), free))
        co_return false;
    // Recorded only after the write succeeded, under the full path that the lookup above compares.
    m_written.insert(free);
    ++m_copiedFiles;
    co_return true;
}

} // namespace kv::photo_selection::export_copies
