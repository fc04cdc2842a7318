// Import into the raw folder that is open when the import starts.
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"

#include "features/photo_selection/presentation/bloc/import_run.h"

#include <QSet>

#include <stdexcept>

namespace kv::photo_selection {

QCoro::Task<void> PhotoSelectionBloc::onAddObjectsToRaw(AddObjectsToRaw event, Emitter& emit)
{
    if (!requireProject("import"))
        co_return;
    const Ticket ticket = takeTicket();
    const LocalObjectEntity* openFolder = raw_tree::folderAt(m_project->rawFiles(), ticket.rawFolder);
    publishStep(ticket, kImportingLabel, std::nullopt, emit);

    ImportRun* run = ImportRun::start(
        {.projectId = ticket.projectId,
            .parentId = ticket.rawFolder.isEmpty() ? kRootId : ticket.rawFolder.last().id,
            .folder = ticket.rawFolder.isEmpty() ? std::nullopt
                                                 : std::optional(openFolder ? openFolder->localFilePath() : QString()),
            .files = std::move(event.files),
            .unreadable = std::move(event.unreadable),
            .createRawFileReferences = m_createRawFileReferences},
        this);
    followProgress(run, ticket, kImportingLabel, emit);
    const std::optional<ImportRun::Outcome> outcome = co_await run->ended();
    if (!outcome || emit.isDone())
        co_return;
    if (outcome->kind == ImportRun::Outcome::Kind::Broken)
        throw std::runtime_error(outcome->error.toStdString());
    if (!outcome->value.isEmpty() && serves(ticket))
        addImported(ticket.rawFolder, outcome->value);
    finish(ticket, emit);
}

void PhotoSelectionBloc::addImported(const FolderPath& folder, const LocalObjectList& nodes)
{
    // The document puts them at the top level when the folder has gone meanwhile; so does the view.
    const FolderPath target
        = raw_tree::resolvedDepth(m_project->rawFiles(), folder) == folder.size() ? folder : FolderPath();
    editRawFolder(target, [&nodes](LocalObjectList entries) {
        QSet<QString> present;
        for (const LocalObjectEntity& entry : entries)
            present.insert(entry.id());
        // A load that read the document after the record already holds them.
        for (const LocalObjectEntity& node : nodes) {
            if (!present.contains(node.id()))
                entries.append(node);
        }
        return entries;
    });
}

void PhotoSelectionBloc::followProgress(core::SelfOwnedRun* run, const Ticket& ticket, const QString& label, Emitter& emit)
{
    // The busy entry is the handler's to drop: the step keeps no hold on it.
    const Ticket step{ticket.projectId, ticket.rawFolder, ticket.busy, nullptr};
    connect(run, &core::SelfOwnedRun::progressed, this, [this, step, label, &emit](const core::RunProgress& progress) {
        publishStep(step, label, progress.total > 0 ? double(progress.current) / progress.total : 0.0, emit);
    });
}

} // namespace kv::photo_selection
