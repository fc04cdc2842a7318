// Removal of children of the raw folder that is open when the removal starts.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "core/utils/app_functions.h"
#include "features/photo_selection/presentation/bloc/removal_run.h"

#include <QSet>

#include <stdexcept>

namespace kv::photo_selection {
namespace {

// Removes chosen children of the open raw folder. Children with a synced id among their collected
// ids are held back with a toast, and the rest go to a RemovalRun that the handler awaits. A
// Ticket taken at the start fixes the project, folder and busy entry, so the tree is edited
// afterwards only while that ticket is still served. This one filter by id is used both to work
// out which local paths stay in use and to edit the tree, so the two agree on what goes.
LocalObjectList without(LocalObjectList entries, const QSet<QString>& ids)
{
    entries.removeIf([&ids](const LocalObjectEntity& entry) { return ids.contains(entry.id()); });
    return entries;
}

} // namespace

QCoro::Task<void> PhotoSelectionBloc::onRemoveFilesFromRaw(RemoveFilesFromRaw event, Emitter& emit)
{
    if (!requireProject("remove files"))
        co_return;
    const Ticket ticket = takeTicket();
    publishStep(ticket, kRemovingLabel, 0.0, emit);
    const LocalObjectList deletable = unsyncedChildren(ticket, event.fileIds);
    // Unknown ids, an empty request and children that are all synced end here without a run; the
    // step published above still has to end through finish.
    if (deletable.isEmpty()) {
        finish(ticket, emit);
        co_return;
    }
    QSet<QString> removedIds;
    for (const LocalObjectEntity& node : deletable)
        removedIds.insert(node.id());

    // The callback keeps its own copies of the ids, the tree and the ticket, the last with a null
    // holder so that it does not keep the busy entry alive.
    RemovalRun* run = RemovalRun::start(
        {.projectId = ticket.projectId,
            .nodes = deletable,
            .pathsStillUsed = [this, step = Ticket{ticket.projectId, ticket.rawFolder, ticket.busy, nullptr}, removedIds,
                                  treeAtStart = m_project->rawFiles()] {
                return pathsLeftAfter(step, removedIds, treeAtStart);
            },
            .deleteRawFileReferences = m_deleteRawFileReferences},
        this);
    followProgress(run, ticket, kRemovingLabel, emit);
    const std::optional<RemovalRun::Outcome> outcome = co_await run->ended();
    if (!outcome || emit.isDone())
        co_return;
    if (outcome->kind == RemovalRun::Outcome::Kind::Broken)
        throw std::runtime_error(outcome->error.toStdString());
    // A refusal leaves the tree as it was. The busy entry is closed in any case, the failure shown
    // only while the ticket is served.
    if (outcome->kind == RemovalRun::Outcome::Kind::Refused) {
        m_busy.close(ticket.busy);
        if (serves(ticket))
            emit(PhotoSelectionFailed{outcome->refusal});
        co_return;
    }
    if (serves(ticket)) {
        editRawFolder(ticket.rawFolder,
            [&removedIds](LocalObjectList entries) { return without(std::move(entries), removedIds); });
    }
    finish(ticket, emit);
}

LocalObjectList PhotoSelectionBloc::unsyncedChildren(const Ticket& ticket, const QStringList& ids)
{
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    LocalObjectList candidates;
    for (const LocalObjectEntity& entry : rawEntries(ticket.rawFolder)) {
        if (wanted.contains(entry.id()))
            candidates.append(entry);
    }
    if (candidates.isEmpty())
        return candidates;
    // Decided before the first wait: a file recorded as synced later does not stop this removal.
    const QSet<QString>& remoteIds = m_remoteLookup.idsOf(ticket.projectId, m_project->remoteFiles());
    LocalObjectList deletable;
    for (const LocalObjectEntity& candidate : candidates) {
        QSet<QString> below;
        // One synced id among those collected from a folder keeps the whole folder, unsynced files
        // included.
        raw_tree::collectIds(candidate, below);
        if (below.intersects(remoteIds))
            core::AppFunctions::showToast(candidate.name() + QStringLiteral(" is already synced and cannot be deleted."));
        else
            deletable.append(candidate);
    }
    return deletable;
}

QSet<QString> PhotoSelectionBloc::pathsLeftAfter(
    const Ticket& ticket, const QSet<QString>& removedIds, const LocalObjectList& treeAtStart) const
{
    // The live tree also counts entries added since the removal started; once the ticket is not
    // served, the copy from the start stands in for it. Neither is changed here.
    const LocalObjectList& current = serves(ticket) ? m_project->rawFiles() : treeAtStart;
    QSet<QString> paths;
    raw_tree::collectLocalPaths(
        raw_tree::editedAt(current, ticket.rawFolder,
            [&removedIds](LocalObjectList entries) { return without(std::move(entries), removedIds); }),
        paths);
    return paths;
}

} // namespace kv::photo_selection
