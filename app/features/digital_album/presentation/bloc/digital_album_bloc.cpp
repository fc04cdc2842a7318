/*
 * Turns album events into store calls and publishes the outcomes as album states. Creating an
 * album, adding a page and deleting an album wait for the store first, then patch the list of a
 * Loaded state or, in other states, read the project's list anew. Removing a page and sharing read
 * it anew in any state. Reordering and generating need albums in the state already: they publish
 * the expected result at once, then put in the store's answer or bring back the earlier list.
 * After a wait that returns normally, a handler checks that its emitter is not done before it
 * publishes.
 */
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/utils/date_time.h"
#include "features/digital_album/domain/services/batch_operations_service.h"

#include <algorithm>
#include <exception>

namespace kv::digital_album {
namespace {

using namespace album_state;

// Needs an exception being handled, so it is called inside a catch block; elsewhere
// std::current_exception() is null and there is no error to describe.
QString thrownText()
{
    return core::errorText(std::current_exception());
}

// The albums a state carries; none for `failed`, `initial` and `loading`.
std::optional<AlbumEntities> albumsOf(const DigitalAlbumState& state)
{
    // The first lambda answers for state types without a lambda of their own, so a new state that
    // carries albums needs a line here or its list counts as absent. A Loaded state with zero
    // albums still gives a list, an empty one, which differs from none.
    return core::maybeWhen(
        state, [] { return std::optional<AlbumEntities>(); },
        [](const Loaded& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumCreated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumUpdated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumGenerated& s) { return std::optional<AlbumEntities>(s.albums); },
        [](const AlbumShared& s) { return std::optional<AlbumEntities>(s.albums); });
}

// Whose albums a state shows: the loaded project, the changed album's project, or the project of
// the first shared album.
std::optional<QString> projectIdOf(const DigitalAlbumState& state)
{
    return core::maybeWhen(
        state, [] { return std::optional<QString>(); },
        [](const Loaded& s) { return std::optional<QString>(s.projectId); },
        [](const AlbumCreated& s) { return std::optional<QString>(s.album.projectId); },
        [](const AlbumUpdated& s) { return std::optional<QString>(s.album.projectId); },
        [](const AlbumGenerated& s) { return std::optional<QString>(s.album.projectId); },
        [](const AlbumShared& s) {
            // first() needs a non-empty list, so a share state without albums yields no project
            // instead.
            return s.albums.isEmpty() ? std::optional<QString>() : std::optional<QString>(s.albums.first().projectId);
        });
}

// The albums to put a store's answer into: those of the current state; for `initial` and
// `loading` those seen at the start; after `failed` none, so nothing is published.
std::optional<AlbumEntities> albumsToUpdate(const DigitalAlbumState& current, const AlbumEntities& atStart)
{
    // These two states carry no albums, but a load may be under way rather than have failed.
    // Falling back to the list seen at the start lets an answer that arrives during a refresh
    // still be shown; albumsOf alone would drop it.
    if (core::is<Initial>(current) || core::is<Loading>(current))
        return atStart;
    return albumsOf(current);
}

// Gives the first match, or -1 when the id is not in the list; callers must test for a negative
// result before indexing.
qsizetype indexOfAlbum(const AlbumEntities& albums, const QString& albumId)
{
    const auto found = std::find_if(albums.begin(), albums.end(), [&](const DigitalAlbumEntity& a) { return a.id == albumId; });
    return found == albums.end() ? -1 : qsizetype(found - albums.begin());
}

} // namespace

// Starts in Initial, with no albums. The collaborators are shared pointers because makeSibling
// hands the same ones to further containers.
DigitalAlbumBloc::DigitalAlbumBloc(std::shared_ptr<DigitalAlbumRepository> repository,
                                   std::shared_ptr<CreateDigitalAlbumUsecase> createAlbum,
                                   std::shared_ptr<GetDigitalAlbumUsecase> getAlbum,
                                   std::shared_ptr<AddPageToAlbumUsecase> addPage,
                                   std::shared_ptr<GenerateDigitalAlbumUsecase> generateAlbum,
                                   std::shared_ptr<ShareDigitalAlbumUsecase> shareAlbum)
    : Bloc(DigitalAlbumState{Initial{}})
    , m_repository(std::move(repository))
    , m_createAlbum(std::move(createAlbum))
    , m_getAlbum(std::move(getAlbum))
    , m_addPage(std::move(addPage))
    , m_generateAlbum(std::move(generateAlbum))
    , m_shareAlbum(std::move(shareAlbum))
{
    // The event type is not named here: it stands in the signature of the handler. A new handler
    // has to be added to this list as well as declared.
    on(&DigitalAlbumBloc::onStarted);
    on(&DigitalAlbumBloc::onRefresh);
    on(&DigitalAlbumBloc::onCreateAlbum);
    on(&DigitalAlbumBloc::onAddPage);
    on(&DigitalAlbumBloc::onReorderPages);
    on(&DigitalAlbumBloc::onRemovePage);
    on(&DigitalAlbumBloc::onGenerateAlbum);
    on(&DigitalAlbumBloc::onShareAlbum);
    on(&DigitalAlbumBloc::onDeleteAlbum);
}

// Only the collaborators are shared, not the state: the sibling begins in Initial, so reordering
// or generating there ends in Failed until its own state carries albums. The caller owns the
// result.
std::unique_ptr<DigitalAlbumBloc> DigitalAlbumBloc::makeSibling() const
{
    return std::make_unique<DigitalAlbumBloc>(m_repository, m_createAlbum, m_getAlbum, m_addPage, m_generateAlbum,
                                              m_shareAlbum);
}

// Asks the repository, not the state, because a status of generating in the state may only be the
// mark onGenerateAlbum publishes in advance or a value read from the store.
bool DigitalAlbumBloc::isGenerationRunning(const QString& albumId) const
{
    return m_repository->isGenerationRunning(albumId);
}

// Compares the whole operation name, ignoring case. A known name gives a fixed text and drops
// `error`, so a caller that wants the detail kept must log it. Other names keep it: "refresh" with
// the error "timeout" gives "An error occurred: timeout".
QString DigitalAlbumBloc::contextualErrorMessage(const QString& operation, const QString& error)
{
    const QString op = operation.toLower();
    if (op == QLatin1String("add page"))
        return QStringLiteral("Failed to add image to album. Please check your internet connection and try again. If the "
                              "problem persists, the image file might be corrupted.");
    if (op == QLatin1String("create album"))
        return QStringLiteral("Failed to create album. Please ensure you have a stable internet connection and try again.");
    if (op == QLatin1String("reorder pages"))
        return QStringLiteral("Failed to reorder images. Please try again or refresh the page.");
    if (op == QLatin1String("remove page"))
        return QStringLiteral("Failed to remove image. Please try again or refresh the page.");
    if (op == QLatin1String("generate album"))
        return QStringLiteral("Failed to generate PDF. This might be due to server processing issues. Please try again "
                              "in a few moments.");
    if (op == QLatin1String("share album"))
        return QStringLiteral("Failed to create share link. Please check your internet connection and try again.");
    if (op == QLatin1String("load albums"))
        return QStringLiteral("Failed to load albums. Please check your internet connection and refresh the page.");
    return QStringLiteral("An error occurred: ") + error;
}

QCoro::Task<void> DigitalAlbumBloc::onStarted(album_event::Started event, Emitter& emit)
{
    // From here the state holds no albums, so a reorder or generate event that arrives before the
    // load ends is answered with Failed.
    emit(Loading{});
    try {
        const auto result = co_await m_repository->getAlbumsByProject(event.projectId);
        // The emitter may have finished during the wait; a result that comes after that is dropped
        // without a state or a log line.
        if (emit.isDone())
            co_return;
        if (result.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to load albums: " + result.failure()->message();
            emit(Failed{result.failure()->message(), std::nullopt});
            co_return;
        }
        emit(Loaded{result.value(), event.projectId});
    } catch (...) {
        const QString error = thrownText();
        qCWarning(lcAlbum).noquote() << "Error loading albums: " + error;
        emit(Failed{QStringLiteral("Failed to load albums: ") + error, std::nullopt});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onRefresh(album_event::Refresh event, Emitter& emit)
{
    // Loading takes the list out of the state while the store is read. A create or add-page
    // handler that resumes meanwhile finds no Loaded state and reads the list itself; reorder and
    // generate use the list they saw at their start.
    emit(Loading{});
    const auto result = co_await m_repository->getAlbumsByProject(event.projectId);
    if (emit.isDone())
        co_return;
    if (result.isFailure()) {
        qCWarning(lcAlbum).noquote() << "Failed to refresh albums: " + result.failure()->message();
        emit(Failed{contextualErrorMessage(QStringLiteral("refresh"), result.failure()->message()), std::nullopt});
        co_return;
    }
    emit(Loaded{result.value(), event.projectId});
}

QCoro::Task<void> DigitalAlbumBloc::onCreateAlbum(album_event::CreateAlbum event, Emitter& emit)
{
    try {
        const auto created = co_await m_createAlbum->call(event.name, event.description, event.projectId);
        if (emit.isDone())
            co_return;
        if (created.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to create album: " + created.failure()->message();
            emit(Failed{created.failure()->message(), std::nullopt});
            co_return;
        }
        const DigitalAlbumEntity& album = created.value();
        // The state is read after the wait, not before, so the album joins the list that is
        // current now. `loaded` is used only to build the argument, before emit replaces the state
        // it was taken from.
        if (const Loaded* loaded = core::as<Loaded>(state())) {
            emit(AlbumCreated{album, BatchOperationsService::addAlbumToList(loaded->albums, album)});
            co_return;
        }
        const auto reloaded = co_await m_repository->getAlbumsByProject(event.projectId);
        if (emit.isDone())
            co_return;
        if (reloaded.isFailure()) {
            // The album exists in the store by now, so the message names the list refresh as what
            // failed, not the creation.
            emit(Failed{QStringLiteral("Album created but failed to refresh list: ") + reloaded.failure()->message(),
                        std::nullopt});
            co_return;
        }
        emit(AlbumCreated{album, reloaded.value()});
    } catch (...) {
        const QString error = thrownText();
        qCWarning(lcAlbum).noquote() << "Error creating album: " + error;
        emit(Failed{QStringLiteral("Failed to create album: ") + error, std::nullopt});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onAddPage(album_event::AddPage event, Emitter& emit)
{
    const std::shared_ptr<album_event::AddPageCompletion> completion = event.completion;
    // The error argument can stay empty because the "add page" text does not use it. The same text
    // serves the state and the completion, while the real cause goes to the log.
    const QString refused = contextualErrorMessage(QStringLiteral("add page"), QString());
    try {
        const auto added = co_await m_addPage->call(NewAlbumPage{.albumId = event.albumId,
                                                                 .imageUrl = event.imageUrl,
                                                                 .thumbnailUrl = event.thumbnailUrl,
                                                                 .order = event.order,
                                                                 .fileName = event.fileName,
                                                                 .fileSizeBytes = event.fileSizeBytes});
        // Comes before the isDone check so that whoever waits on the completion gets the store's
        // answer, success or failure, even when this container can publish nothing more.
        if (completion)
            completion->complete(added);
        if (emit.isDone())
            co_return;
        if (added.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to add page: " + added.failure()->message();
            emit(Failed{refused, std::nullopt});
            co_return;
        }
        const DigitalAlbumEntity& album = added.value();
        // Only Loaded is patched in place. With two pages added in a row to a Loaded list, the
        // first ends in AlbumUpdated, so the second, finding that state, reads the list from the
        // store.
        if (const Loaded* loaded = core::as<Loaded>(state())) {
            emit(AlbumUpdated{album, BatchOperationsService::updateAlbumsList(loaded->albums, album)});
            co_return;
        }
        const auto reloaded = co_await m_repository->getAlbumsByProject(album.projectId);
        if (emit.isDone())
            co_return;
        if (reloaded.isFailure()) {
            emit(Failed{QStringLiteral("Page added but failed to refresh list: ") + reloaded.failure()->message(),
                        std::nullopt});
            co_return;
        }
        emit(AlbumUpdated{album, reloaded.value()});
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Error adding page: " + thrownText();
        // The exception may come from the later list reload, after the completion already got the
        // stored album; that first answer then stands. If the add call itself threw, the
        // completion is still open and must be given a failure, or its waiter would get no answer.
        if (completion && !completion->isCompleted())
            completion->complete(core::Result<DigitalAlbumEntity>(core::makeServerFailure(refused)));
        emit(Failed{refused, std::nullopt});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onReorderPages(album_event::ReorderPages event, Emitter& emit)
{
    // Both values are copied out before the first emit, which replaces the state. They serve to
    // build the expected result and, if the store refuses, to restore what was shown.
    const std::optional<AlbumEntities> inView = albumsOf(state());
    const std::optional<QString> projectId = projectIdOf(state());
    if (!inView || inView->isEmpty()) {
        emit(Failed{QStringLiteral("Cannot reorder pages: no albums loaded"), std::nullopt});
        co_return;
    }
    const qsizetype index = indexOfAlbum(*inView, event.albumId);
    if (index < 0) {
        emit(Failed{QStringLiteral("Album not found for reordering"), std::nullopt});
        co_return;
    }
    const DigitalAlbumEntity& album = (*inView)[index];
    QList<AlbumPageEntity> pages;
    // Builds the pages in the requested sequence and numbers them from 1: ids c, a, b give c order
    // 1, a order 2 and b order 3. An unknown id ends the handler before anything is shown as moved
    // or sent to the store.
    for (qsizetype i = 0; i < event.pageIds.size(); ++i) {
        const auto& current = album.pageList();
        const auto found = std::find_if(current.begin(), current.end(),
                                        [&](const AlbumPageEntity& p) { return p.id == event.pageIds[i]; });
        if (found == current.end()) {
            emit(Failed{QStringLiteral("Page not found: ") + event.pageIds[i], std::nullopt});
            co_return;
        }
        AlbumPageEntity moved = *found;
        moved.order = i + 1;
        pages.append(moved);
    }
    // A separate copy takes the change, so `inView` keeps the old order for the way back.
    AlbumEntities optimistic = *inView;
    optimistic[index] = album.copyWith({.pages = makePages(std::move(pages))});
    emit(AlbumUpdated{optimistic[index], optimistic});

    try {
        const auto stored = co_await m_repository->reorderAlbumPages(event.albumId, event.pageIds);
        if (emit.isDone())
            co_return;
        if (stored.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to reorder pages: " + stored.failure()->message();
            // A refused reorder is only logged; the user sees the former order return as Loaded,
            // with no Failed state. The project id is present here, since a state with a non-empty
            // album list also yields one.
            if (projectId)
                emit(Loaded{*inView, *projectId});
            co_return;
        }
        // Reads the state again, because other handlers may have changed it during the wait. If
        // another album was deleted meanwhile, the answer goes into the shorter list and does not
        // bring that album back.
        if (const std::optional<AlbumEntities> albums = albumsToUpdate(state(), *inView))
            emit(AlbumUpdated{stored.value(), BatchOperationsService::updateAlbumsList(*albums, stored.value())});
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Error reordering pages: " + thrownText();
        if (projectId)
            emit(Loaded{*inView, *projectId});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onRemovePage(album_event::RemovePage event, Emitter& emit)
{
    try {
        const auto removed = co_await m_repository->removePageFromAlbum(event.albumId, event.pageId);
        if (emit.isDone())
            co_return;
        if (removed.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to remove page: " + removed.failure()->message();
            emit(Failed{removed.failure()->message(), std::nullopt});
            co_return;
        }
        const DigitalAlbumEntity album = removed.value();
        // The project id comes from the album the store returned, so this handler works in any
        // state, even one without albums.
        const auto reloaded = co_await m_repository->getAlbumsByProject(album.projectId);
        if (emit.isDone())
            co_return;
        if (reloaded.isFailure()) {
            emit(Failed{QStringLiteral("Page removed but failed to refresh list: ") + reloaded.failure()->message(),
                        std::nullopt});
            co_return;
        }
        emit(AlbumUpdated{album, reloaded.value()});
    } catch (...) {
        const QString error = thrownText();
        qCWarning(lcAlbum).noquote() << "Error removing page: " + error;
        emit(Failed{QStringLiteral("Failed to remove page: ") + error, std::nullopt});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onGenerateAlbum(album_event::GenerateAlbum event, Emitter& emit)
{
    const std::optional<AlbumEntities> inView = albumsOf(state());
    const std::optional<QString> projectId = projectIdOf(state());
    if (!inView || inView->isEmpty()) {
        emit(Failed{QStringLiteral("Cannot generate album: no albums loaded"), std::nullopt});
        co_return;
    }
    const qsizetype index = indexOfAlbum(*inView, event.albumId);
    if (index < 0) {
        emit(Failed{QStringLiteral("Album not found for generation"), std::nullopt});
        co_return;
    }
    AlbumEntities optimistic = *inView;
    // Marks the album as generating in a local copy, so the wait shows at once; the store's own
    // version replaces it when generation ends.
    optimistic[index] = (*inView)[index].copyWith({.status = AlbumStatus::generating, .updatedAt = core::DateTime::now()});
    emit(AlbumUpdated{optimistic[index], optimistic});

    // Collects the text of both ways to fail, a returned failure and an exception, so that one
    // tail after the try block logs it and restores the list.
    QString failure;
    try {
        const auto generated = co_await m_generateAlbum->call(event.albumId);
        if (emit.isDone())
            co_return;
        if (generated.isValue()) {
            if (const std::optional<AlbumEntities> albums = albumsToUpdate(state(), *inView))
                emit(AlbumGenerated{generated.value(), BatchOperationsService::updateAlbumsList(*albums, generated.value())});
            // Returns even when there was no list to put the album into, so a finished generation
            // does not run on into the failure tail.
            co_return;
        }
        failure = generated.failure()->message();
    } catch (...) {
        failure = QStringLiteral("Failed to generate album: ") + thrownText();
    }
    qCWarning(lcAlbum).noquote() << "Album generation failed: " + failure;
    // The order matters: Loaded first takes back the generating mark, then Failed becomes the
    // final state with the message. The other way round, the container would end in Loaded and the
    // error would be replaced at once.
    if (projectId)
        emit(Loaded{*inView, *projectId});
    emit(Failed{failure, std::nullopt});
}

QCoro::Task<void> DigitalAlbumBloc::onShareAlbum(album_event::ShareAlbum event, Emitter& emit)
{
    try {
        const auto shared = co_await m_shareAlbum->call(event.albumId);
        if (emit.isDone())
            co_return;
        if (shared.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Failed to share album: " + shared.failure()->message();
            emit(Failed{shared.failure()->message(), std::nullopt});
            co_return;
        }
        const AlbumShareEntity share = shared.value();
        // The share answer is kept for the final state, but the project id needed to reload the
        // list is read from the album. From here on the share already exists, so the failure
        // messages below say so.
        const auto album = co_await m_repository->getAlbum(event.albumId);
        if (emit.isDone())
            co_return;
        if (album.isFailure()) {
            emit(Failed{QStringLiteral("Album shared but failed to refresh: ") + album.failure()->message(), std::nullopt});
            co_return;
        }
        const auto reloaded = co_await m_repository->getAlbumsByProject(album.value().projectId);
        if (emit.isDone())
            co_return;
        if (reloaded.isFailure()) {
            emit(Failed{QStringLiteral("Album shared but failed to refresh list: ") + reloaded.failure()->message(),
                        std::nullopt});
            co_return;
        }
        emit(AlbumShared{share, reloaded.value()});
    } catch (...) {
        const QString error = thrownText();
        qCWarning(lcAlbum).noquote() << "Error sharing album: " + error;
        emit(Failed{QStringLiteral("Failed to share album: ") + error, std::nullopt});
    }
}

QCoro::Task<void> DigitalAlbumBloc::onDeleteAlbum(album_event::DeleteAlbum event, Emitter& emit)
{
    // Whose albums to show afterwards: from the state now, else from the album itself, so a
    // deletion that went through never ends as a failure for want of it.
    std::optional<QString> projectId = projectIdOf(state());
    try {
        if (!projectId) {
            // Has to run before the deletion, while the album can still be read for its project
            // id.
            const auto album = co_await m_repository->getAlbum(event.albumId);
            if (emit.isDone())
                co_return;
            // A failed lookup is passed over on purpose: it leaves the project unknown but does
            // not stop the deletion.
            if (album.isValue())
                projectId = album.value().projectId;
        }
        const auto deleted = co_await m_repository->deleteAlbum(event.albumId);
        if (emit.isDone())
            co_return;
        if (deleted.isFailure()) {
            qCWarning(lcAlbum).noquote() << "Error deleting album: " + deleted.failure()->message();
            emit(Failed{contextualErrorMessage(QStringLiteral("delete album"), deleted.failure()->message()), std::nullopt});
            co_return;
        }
        qCInfo(lcAlbum).noquote() << "Album deleted successfully: " + event.albumId;
        // A Loaded state is shortened without another store call, and it keeps its own project id,
        // not the one noted at the start, because another project may have been loaded during the
        // wait.
        if (const Loaded* loaded = core::as<Loaded>(state())) {
            emit(Loaded{BatchOperationsService::removeAlbumFromList(loaded->albums, event.albumId), loaded->projectId});
            co_return;
        }
        if (!projectId) {
            emit(Failed{QStringLiteral("Album deleted but unable to refresh list: project ID not available"), std::nullopt});
            co_return;
        }
        // Reached in states other than Loaded, such as AlbumUpdated after a page change; the list
        // is read for the project noted before the deletion.
        const auto reloaded = co_await m_repository->getAlbumsByProject(*projectId);
        if (emit.isDone())
            co_return;
        if (reloaded.isFailure()) {
            emit(Failed{QStringLiteral("Album deleted but failed to refresh list: ") + reloaded.failure()->message(),
                        std::nullopt});
            co_return;
        }
        emit(Loaded{reloaded.value(), *projectId});
    } catch (...) {
        const QString error = thrownText();
        qCWarning(lcAlbum).noquote() << "Error deleting album: " + error;
        // No fixed text exists for "delete album", so the message shown keeps the error: "An error
        // occurred: " followed by the exception's text.
        emit(Failed{contextualErrorMessage(QStringLiteral("delete album"), error), std::nullopt});
    }
}

} // namespace kv::digital_album
