/*
 * Turns the chosen items into recorded nodes in stages: the target folder is found and checked,
 * the items become nodes with target paths plus a flat copy list, the copies are planned and run
 * in a pool, and the nodes are rewritten to the paths really taken and then recorded. The flat
 * list and the tree are matched by position alone, so both walks must visit the files in the same
 * order. An absent outcome means the container has gone, while an outcome with an empty list means
 * the import ended with nothing recorded.
 */
#include "features/photo_selection/presentation/bloc/import_run.h"

#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/task_pool.h"
#include "core/utils/worker.h"
#include "features/photo_selection/presentation/bloc/pooled_run.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kv::photo_selection {
namespace {

using import_copies::Copy;

// Hidden files and the thumbnail caches of file browsers stay out, with all they hold.
bool isSystemItem(const LocalObjectEntity& item)
{
    return item.name().startsWith(QLatin1Char('.')) || item.name().toLower() == QLatin1String("thumbs.db");
}

// A folder with a child list counts only what its children count, so an empty one adds 0, while
// one without a list adds 1. A folder of two files beside a single file gives 3.
int itemCount(const LocalObjectList& items)
{
    int count = 0;
    for (const LocalObjectEntity& item : items)
        count += item.isFolder() && item.children() ? itemCount(*item.children()) : 1;
    return count;
}

// The items as nodes of the project folder below `folder`; their files are listed for copying
// in the order of the tree.
LocalObjectList placedUnder(const LocalObjectList& items, const QString& folder, QList<Copy>& copies)
{
    LocalObjectList placed;
    for (const LocalObjectEntity& item : items) {
        if (isSystemItem(item))
            continue;
        if (!core::LocalStorageService::isSafeFolderName(item.name())) {
            qCWarning(lcImport).noquote() << "Import skips an item whose name is not a plain file name:" << item.name();
            continue;
        }
        // With the folder /p/raw, an item folder a holding b.jpg yields the node /p/raw/a and the
        // copy target /p/raw/a/b.jpg.
        const QString path = QDir(folder).filePath(item.name());
        std::optional<LocalObjectList> children;
        if (item.isFolder() && item.children())
            children = placedUnder(*item.children(), path, copies);
        else if (!item.isFolder())
            copies.append(Copy{item.localFilePath(), path});
        placed.append(LocalObjectEntity(item.id(), item.name(), item.size(), item.type(), std::move(children), path,
            item.createdAt(), item.updatedAt()));
    }
    return placed;
}

// The same nodes with each file at the path and under the name its copy took, in the order of
// the tree; a file whose copy failed is left out.
LocalObjectList relocated(
    const LocalObjectList& nodes, const std::vector<std::optional<QString>>& copied, size_t& next)
{
    LocalObjectList moved;
    for (const LocalObjectEntity& node : nodes) {
        if (node.isFolder()) {
            std::optional<LocalObjectList> children;
            if (node.children())
                children = relocated(*node.children(), copied, next);
            moved.append(LocalObjectEntity(node.id(), node.name(), node.size(), node.type(), std::move(children),
                node.localFilePath(), node.createdAt(), node.updatedAt()));
            continue;
        }
        // Only files advance next, which the recursion shares by reference. For a folder holding x
        // and y followed by a file z, the results p, none, q put x at p, drop y and put z at q,
        // leaving next at 3.
        const std::optional<QString>& copy = copied.at(next++);
        if (!copy)
            continue;
        // The name is taken from the copy's path, since it can differ from the original when that
        // name was in use.
        moved.append(LocalObjectEntity(node.id(), QFileInfo(*copy).fileName(), node.size(), node.type(), std::nullopt,
            *copy, node.createdAt(), node.updatedAt()));
    }
    return moved;
}

// Files that could not be read or copied are named in full in the logs; the user learns how
// many, and the names of the first few.
void tellLeftOut(const QStringList& names)
{
    constexpr qsizetype kNamed = 3;
    if (names.isEmpty())
        return;
    // first() must not be asked for more names than there are, hence the minimum. Five names read
    // as the first three and 2 more.
    QString named = names.first(std::min(kNamed, names.size())).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        named += QStringLiteral(" and %1 more").arg(names.size() - kNamed);
    // The names go in last, so a percent marker inside a file name is not replaced by the count.
    core::AppFunctions::showToast(QStringLiteral("%1 item(s) could not be read or copied and were not imported: %2.")
                                      .arg(names.size())
                                      .arg(named));
}

// The folder lies in the project folder, judged by its text: it may not exist on disk yet.
bool isWithin(const QString& projectFolder, const QString& folder)
{
    const QString root = QDir::cleanPath(projectFolder);
    const QString target = QDir::cleanPath(folder);
    // The added slash keeps a sibling out: /p/raw2 starts with /p/raw but not with /p/raw/.
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

} // namespace

ImportRun::ImportRun(Request request, QObject* owner)
    : FileRun(owner)
    , m_request(std::move(request))
{
    setFileCount(itemCount(m_request.files));
}

QCoro::Task<std::optional<ImportRun::Outcome>> ImportRun::handOver()
{
    const std::optional<QString> projectFolder
        = co_await core::LocalStorageService::getLocalStorageRootPath(m_request.projectId);
    if (containerDone())
        co_return std::nullopt;
    if (!projectFolder) {
        qCWarning(lcImport).noquote() << "Import stopped: no local folder for project" << m_request.projectId;
        co_return Outcome{};
    }
    const QString destination = m_request.folder.value_or(*projectFolder);
    if (!isWithin(*projectFolder, destination)) {
        qCWarning(lcImport).noquote() << "Import stopped: the open folder lies outside the project folder:" << destination;
        core::AppFunctions::showToast(QStringLiteral("This folder cannot take imports."));
        co_return Outcome{};
    }

    QList<Copy> copies;
    const LocalObjectList placed = placedUnder(m_request.files, destination, copies);
    // Folders are placed even without files, so this is empty only when every item at the top
    // level was skipped.
    if (placed.isEmpty()) {
        qCInfo(lcImport) << "Import: nothing to import";
        core::AppFunctions::showToast(QStringLiteral("Nothing was imported."));
        tellLeftOut(m_request.unreadable);
        co_return Outcome{};
    }

    const import_copies::Plan plan = co_await core::onWorker(import_copies::plan, copies);
    if (containerDone())
        co_return std::nullopt;
    if (plan.error) {
        qCWarning(lcImport).noquote() << "Import stopped:" << *plan.error;
        core::AppFunctions::showToast(QStringLiteral("Import failed: ") + *plan.error);
        co_return Outcome{};
    }

    const std::optional<std::vector<std::optional<QString>>> copied = co_await copyAll(plan.copies);
    if (!copied || containerDone())
        co_return std::nullopt;
    QStringList written;
    QStringList leftOut = m_request.unreadable;
    // Results and planned copies share their index. A failed copy has no written path, so the
    // message shows the name of its source.
    for (size_t i = 0; i < copied->size(); ++i) {
        if ((*copied)[i])
            written.append(*(*copied)[i]);
        else
            leftOut.append(QFileInfo(plan.copies[qsizetype(i)].source).fileName());
    }
    size_t next = 0;
    LocalObjectList nodes = relocated(placed, *copied, next);
    // relocated keeps folders whose files all failed, so this holds only when no folder was placed
    // at the top level and no file there was copied.
    if (nodes.isEmpty()) {
        core::AppFunctions::showToast(QStringLiteral("Nothing was imported."));
        tellLeftOut(leftOut);
        co_return Outcome{};
    }
    co_return co_await record(std::move(nodes), written, plan.createdFolders, leftOut);
}

QCoro::Task<std::optional<std::vector<std::optional<QString>>>> ImportRun::copyAll(QList<Copy> copies)
{
    core::TaskPool pool(co_await filePoolSize());
    if (containerDone())
        co_return std::nullopt;
    // The lambda refers to the copies in this coroutine's frame, which stays alive because the end
    // of the pooled work is awaited here. A file whose copy throws gives an empty entry at its
    // index and the others go on.
    co_return co_await runPooled<std::optional<QString>>(&pool, size_t(copies.size()), [this, &copies](size_t i) {
        const Copy& copy = copies[qsizetype(i)];
        return fileStep(std::optional<QString>(), lcImport, QStringLiteral("Failed to copy file %1: ").arg(copy.destination),
            import_copies::copyKeepingExisting, copy.source, copy.destination);
    });
}

QCoro::Task<std::optional<ImportRun::Outcome>> ImportRun::record(
    LocalObjectList nodes, QStringList written, QStringList createdFolders, QStringList leftOut)
{
    // nodes is passed on without a move, as the outcome still needs it after the call.
    const auto recorded
        = co_await m_request.createRawFileReferences->call(m_request.projectId, nodes, m_request.parentId);
    if (containerDone())
        co_return std::nullopt;
    if (recorded.isFailure()) {
        qCWarning(lcImport).noquote() << "Import not recorded, taking its copies back:" << recorded.failure()->message();
        core::AppFunctions::showToast(recorded.failure()->message());
        co_await core::onWorker(import_copies::removeCopies, written, createdFolders);
        if (containerDone())
            co_return std::nullopt;
        co_return Outcome{};
    }
    tellLeftOut(leftOut);
    co_return Outcome{.value = std::move(nodes)};
}

} // namespace kv::photo_selection
