#include "features/photo_selection/domain/services/app_functions.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace kv::photo_selection {
namespace {

using core::LocalStorageService;

void collectPicked(const RemoteObjectList& nodes, QSet<QString>& picked)
{
    for (const RemoteObjectEntity& node : nodes) {
        if (node.isPicked())
            picked.insert(node.id());
        if (node.children())
            collectPicked(*node.children(), picked);
    }
}

std::optional<LocalObjectEntity> pickedForm(const LocalObjectEntity& node, const QSet<QString>& picked)
{
    const bool isPicked = picked.contains(node.id());
    if (!node.isFolder()) {
        if (!isPicked)
            return std::nullopt;
        return LocalObjectEntity(node.id(), node.name(), node.size(), node.type(), std::nullopt, node.localFilePath(),
            node.createdAt(), node.updatedAt());
    }
    if (isPicked)
        return node;
    LocalObjectList kept;
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children()) {
            if (auto form = pickedForm(child, picked))
                kept.append(std::move(*form));
        }
    }
    if (kept.isEmpty())
        return std::nullopt;
    return LocalObjectEntity(node.id(), node.name(), node.size(), LocalObjectModel::kFolderType, std::move(kept),
        node.localFilePath(), node.createdAt(), node.updatedAt());
}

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

void collectFileIds(const LocalObjectEntity& node, QSet<QString>& ids)
{
    if (!node.isFolder()) {
        ids.insert(node.id());
        return;
    }
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children())
            collectFileIds(child, ids);
    }
}

struct ExportRun {
    QString projectFolder;
    QString destination;
    int missingLocalCopies = 0;
    int copiedFiles = 0;
    // Files this run wrote: a later file of the same name takes a free numbered name instead.
    QSet<QString> written;
};

// False after an error, which stops the export.
QCoro::Task<bool> copyInto(ExportRun* run, LocalObjectEntity node, QString folder)
{
    if (!LocalStorageService::isSafeFolderName(node.name())) {
        qCWarning(lcExport).noquote() << "⚠️ Export skips an item whose name is not a plain file name:" << node.name();
        run->missingLocalCopies += filesIn(node);
        co_return true;
    }
    if (node.isFolder()) {
        if (!node.children())
            co_return true;
        const QString target = folder + QLatin1Char('/') + node.name();
        if (!QDir().mkpath(target)) {
            qCWarning(lcExport).noquote() << "❌ Export could not create folder" << target;
            co_return false;
        }
        // A link standing in the destination must not lead the copies elsewhere.
        if (!LocalStorageService::isInsideFolder(run->destination, target)) {
            qCWarning(lcExport).noquote() << "⚠️ Export skips a folder that leads outside the export folder:" << target;
            run->missingLocalCopies += filesIn(node);
            co_return true;
        }
        for (const LocalObjectEntity& child : *node.children()) {
            if (!co_await copyInto(run, child, target))
                co_return false;
        }
        co_return true;
    }
    if (!QFileInfo(node.localFilePath()).isFile()) {
        ++run->missingLocalCopies;
        co_return true;
    }
    if (!LocalStorageService::isInsideFolder(run->projectFolder, node.localFilePath())) {
        qCWarning(lcExport).noquote() << "⚠️ Export skips a file outside the project folder:" << node.localFilePath();
        ++run->missingLocalCopies;
        co_return true;
    }
    const QString free = core::freeFilePath(
        folder, node.name(), [run](const QString& path) { return run->written.contains(path); });
    if (!co_await LocalStorageService::writeFileToLocalFolder(node.localFilePath(), free))
        co_return false;
    run->written.insert(free);
    ++run->copiedFiles;
    co_return true;
}

} // namespace

LocalObjectList AppFunctions::buildSelectedLocalTree(
    const LocalObjectList& localTree, const RemoteObjectList& remoteTree)
{
    QSet<QString> picked;
    collectPicked(remoteTree, picked);
    LocalObjectList tree;
    for (const LocalObjectEntity& node : localTree) {
        if (auto form = pickedForm(node, picked))
            tree.append(std::move(*form));
    }
    return tree;
}

int AppFunctions::pickedFileCount(const LocalObjectList& pickedTree, const RemoteObjectList& files)
{
    QSet<QString> picked;
    for (const LocalObjectEntity& node : pickedTree)
        collectFileIds(node, picked);
    int count = 0;
    for (const RemoteObjectEntity& file : files)
        count += picked.contains(file.id()) ? 1 : 0;
    return count;
}

QCoro::Task<CpExportResult> AppFunctions::exportCPFiles(
    QString projectId, QString destinationFolder, LocalObjectList pickedTree)
{
    if (destinationFolder.trimmed().isEmpty()) {
        qCWarning(lcExport) << "❌ Export refused: no export folder chosen";
        co_return CpExportResult{};
    }
    const std::optional<QString> projectFolder = co_await LocalStorageService::getLocalStorageRootPath(projectId);
    if (!projectFolder) {
        qCWarning(lcExport) << "❌ Export failed: the project folder is not available";
        co_return CpExportResult{};
    }
    if (!QDir().mkpath(destinationFolder)) {
        qCWarning(lcExport).noquote() << "❌ Export could not create folder" << destinationFolder;
        co_return CpExportResult{};
    }
    ExportRun run{*projectFolder, QDir(destinationFolder).absolutePath(), 0, 0, {}};
    for (const LocalObjectEntity& node : pickedTree) {
        if (!co_await copyInto(&run, node, run.destination))
            co_return CpExportResult{false, run.missingLocalCopies, run.copiedFiles};
    }
    // Every picked file was either copied or counted as missing.
    if (run.copiedFiles == 0 && run.missingLocalCopies > 0) {
        qCWarning(lcExport).noquote() << QStringLiteral("❌ Export failed: none of the %1 picked files has a usable local copy")
                                             .arg(run.missingLocalCopies);
        co_return CpExportResult{false, run.missingLocalCopies, 0, true};
    }
    qCInfo(lcExport).noquote() << QStringLiteral("📤 Exported %1 picked items: %2 files copied, %3 without a local copy")
                             .arg(pickedTree.size())
                             .arg(run.copiedFiles)
                             .arg(run.missingLocalCopies);
    co_return CpExportResult{true, run.missingLocalCopies, run.copiedFiles};
}

} // namespace kv::photo_selection
