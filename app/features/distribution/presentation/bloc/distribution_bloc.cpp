/*
 * Turns distribution events into repository calls and publishes the states that result. Apart from
 * loading, a handler does its work only from a loaded state: it copies that state, waits for the
 * repository and emits a new state built from the copy. A failed result becomes the error state,
 * except in the multi-photo delete, which collects failures and stays loaded. Loading creates a
 * distribution when none is found, uploads are handed to a run of their own, and selection changes
 * touch only the state. Since other handlers can replace the state during a wait, nothing may
 * point into it across one.
 */
#include "features/distribution/presentation/bloc/distribution_bloc.h"

#include "core/logging/log_categories.h"
#include "core/utils/date_time.h"
#include "features/distribution/domain/distribution_errors.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "features/distribution/presentation/bloc/distribution_upload_run.h"

#include <algorithm>
#include <exception>

namespace kv::distribution {
namespace {

using namespace distribution_event;
using Loaded = distribution_state::DistributionLoaded;
using Failed = distribution_state::DistributionError;
using Loading = distribution_state::DistributionLoading;

Loaded freshlyLoaded(DistributionEntity distribution)
{
    return Loaded{std::move(distribution), false, 0.0, {}, std::nullopt};
}

// Builds a new list and leaves the given one as it is, since earlier states may still refer to it.
// The order is kept, and ids that match no photo have no effect.
DistributionPhotos photosWithout(const DistributionPhotos& photos, const QStringList& ids)
{
    QList<DistributionPhoto> kept;
    kept.reserve(photos->size());
    for (const DistributionPhoto& photo : *photos) {
        if (!ids.contains(photo.id))
            kept.append(photo);
    }
    return makePhotos(std::move(kept));
}

// Call it only inside a catch block; elsewhere std::current_exception() is null and there is no
// error to describe.
QString thrownText()
{
    return errorTextForm(std::current_exception());
}

} // namespace

DistributionBloc::DistributionBloc(std::shared_ptr<DistributionRepository> repository, Options options)
    : Bloc(DistributionState{distribution_state::DistributionInitial{}})
    , m_repository(std::move(repository))
    , m_options(std::move(options))
{
    setDeduplicateStates(false);
    on(&DistributionBloc::onLoadDistribution);
    on(&DistributionBloc::onUpdateDistributionInfo);
    on(&DistributionBloc::onUploadPhotos);
    on(&DistributionBloc::onDeletePhoto);
    on(&DistributionBloc::onDeleteSelectedPhotos);
    on(&DistributionBloc::onPublishDistribution);
    on(&DistributionBloc::onUnpublishDistribution);
    on(&DistributionBloc::onTogglePhotoSelection);
    on(&DistributionBloc::onClearPhotoSelection);
    on(&DistributionBloc::onUpdateDistributionUrl);
}

// Null unless the current state is DistributionLoaded. The result points into that state, so a
// handler copies the value before it emits or waits.
const Loaded* DistributionBloc::loadedState() const
{
    return core::as<Loaded>(state());
}

QCoro::Task<void> DistributionBloc::onLoadDistribution(LoadDistribution event, Emitter& emit)
{
    // A share of its own keeps the repository alive across both waits, whatever happens to the
    // container meanwhile.
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    emit(Loading{});
    core::Result<DistributionEntity> found = co_await repository->getDistribution(event.projectId);
    // Leaving here when the emitter is done also means that no new distribution is created for a
    // page that has gone.
    if (emit.isDone())
        co_return;
    if (found.isValue()) {
        emit(freshlyLoaded(std::move(found).value()));
        co_return;
    }
    // Only "not found" leads on to creating a distribution. After any other failure one may well
    // exist, and creating another would give the project a second.
    if (!isDistributionNotFound(*found.failure())) {
        emit(Failed{found.failure()->message()});
        co_return;
    }
    DistributionEntity fresh;
    fresh.id = newDistributionId();
    fresh.projectId = event.projectId;
    fresh.userId = QStringLiteral("current_user");
    fresh.name = QStringLiteral("Distribution");
    fresh.createdAt = core::DateTime::now();
    fresh.updatedAt = core::DateTime::now();
    core::Result<DistributionEntity> created = co_await repository->createDistribution(std::move(fresh));
    if (emit.isDone())
        co_return;
    // What is shown is the entity the repository returned, not the one built above, so values set
    // while storing are kept.
    if (created.isValue())
        emit(freshlyLoaded(std::move(created).value()));
    else
        emit(Failed{created.failure()->message()});
}

QCoro::Task<void> DistributionBloc::onUpdateDistributionInfo(UpdateDistributionInfo event, Emitter& emit)
{
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    const Loaded start = *loaded;
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    DistributionEntity changed = start.distribution.copyWith(
        {.name = event.name, .description = event.description, .updatedAt = core::DateTime::now()});
    core::Result<DistributionEntity> stored = co_await repository->updateDistribution(std::move(changed));
    if (emit.isDone())
        co_return;
    // Only the distribution comes from the repository. Selection and progress are those of
    // `start`, so a selection made during the wait falls back to how it stood when the handler
    // began.
    if (stored.isValue())
        emit(start.copyWith({.distribution = std::move(stored).value()}));
    else
        emit(Failed{stored.failure()->message()});
}

QCoro::Task<void> DistributionBloc::onUploadPhotos(UploadPhotos event, Emitter& emit)
{
    const Loaded* loaded = loadedState();
    if (!loaded) {
        // Not taken: the sender hears that nothing was stored.
        if (event.run && !event.run->isCompleted())
            event.run->complete(UploadRunCounts{0, int(event.filePaths.size()), {}});
        co_return;
    }
    const Loaded start = *loaded;
    // Taken at once: the handlers after this one start from an uploading state.
    emit(start.copyWith({.isUploading = true, .uploadProgress = 0.0}));
    // `start` was copied before the uploading state was emitted, so the run sees the isUploading
    // value from before this upload. The paths and the handle are moved out of the event, which
    // must not be read afterwards. The handler does not await the run.
    DistributionUploadRun::start({.filePaths = std::move(event.filePaths),
                                  .handle = std::move(event.run),
                                  .start = start,
                                  .repository = m_repository,
                                  .preparation = m_options.processing,
                                  .sleep = m_options.sleep},
                                 this, emit);
}

QCoro::Task<void> DistributionBloc::onDeletePhoto(DeletePhoto event, Emitter& emit)
{
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    const Loaded start = *loaded;
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    try {
        // The progress values of a single delete are fixed marks, not measurements: 0.1 and 0.3
        // come before the call, 0.7 once the repository has confirmed it.
        emit(start.copyWith({.isUploading = true, .uploadProgress = 0.1}));
        emit(start.copyWith({.uploadProgress = 0.3}));
        const core::Result<bool> deleted = co_await repository->deletePhoto(start.distribution.id, event.photoId);
        // The repository has already answered by now; a done emitter only means that the outcome
        // is not shown.
        if (emit.isDone())
            co_return;
        if (deleted.isFailure()) {
            emit(Failed{deleted.failure()->message()});
            co_return;
        }
        emit(start.copyWith({.uploadProgress = 0.7}));
        // The photo is taken out of the list held in `start` instead of loading the distribution
        // again.
        const DistributionEntity without =
            start.distribution.copyWith({.photos = photosWithout(start.distribution.photos, {event.photoId})});
        emit(start.copyWith({.distribution = without, .isUploading = false, .uploadProgress = 0.0}));
    } catch (...) {
        // Expected failures arrive as a result; this catches what is thrown, so the page does not
        // stay in an uploading state.
        emit(Failed{QStringLiteral("Failed to delete photo: ") + thrownText()});
    }
}

QCoro::Task<void> DistributionBloc::onDeleteSelectedPhotos(DeleteSelectedPhotos event, Emitter& emit)
{
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    const Loaded start = *loaded;
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    try {
        const int n = int(event.photoIds.size());
        QStringList deletedIds;
        QStringList failedIds;
        emit(start.copyWith({.isUploading = true, .uploadProgress = 0.1}));
        // Photos are deleted one after another. A failure is noted and the loop goes on, also when
        // the emitter is done in the meantime.
        for (const QString& photoId : event.photoIds) {
            // Progress follows the photos deleted, not those tried: with 2 of 4 deleted it is 0.1
            // + 0.6 × 2 / 4 = 0.4, and a failed delete leaves it where it was. An empty event
            // never enters the loop, so n = 0 is not divided by.
            emit(start.copyWith({.uploadProgress = 0.1 + 0.6 * double(deletedIds.size()) / double(n)}));
            const core::Result<bool> deleted = co_await repository->deletePhoto(start.distribution.id, photoId);
            if (deleted.isValue()) {
                deletedIds << photoId;
            } else {
                failedIds << photoId;
                qCWarning(lcDistribution).noquote() << "Failed to delete photo " + photoId + ": " + deleted.failure()->message();
            }
        }
        emit(start.copyWith({.uploadProgress = 0.7}));
        // Photos that could not be deleted stay shown and selected, so the user can try again.
        QStringList stillSelected;
        // Walks the selection rather than failedIds, which keeps its order and does not select a
        // failed photo that was not selected before. With a, b and c selected and only b failing,
        // b alone stays selected.
        for (const QString& id : start.selectedPhotos) {
            if (failedIds.contains(id))
                stillSelected << id;
        }
        Loaded done = start.copyWith(
            {.distribution = start.distribution.copyWith({.photos = photosWithout(start.distribution.photos, deletedIds)}),
             .isUploading = false,
             .uploadProgress = 0.0,
             .selectedPhotos = stillSelected});
        // Failures, even of every photo, end in a loaded state with a notice instead of the error
        // state, so the list stays usable.
        if (!failedIds.isEmpty())
            done.notice = QStringLiteral("Failed to delete %1 photo(s)").arg(failedIds.size());
        emit(std::move(done));
    } catch (...) {
        emit(Failed{QStringLiteral("Failed to delete photos: ") + thrownText()});
    }
}

// `call` and `next` are plain function pointers, so the lambdas passed in cannot capture anything;
// all they need comes as arguments and nothing captured can dangle across the wait. Callers must
// name T, because it cannot be deduced from a lambda.
template <class T>
QCoro::Task<void> DistributionBloc::changeLoaded(Emitter& emit,
                                                 QCoro::Task<core::Result<T>> (*call)(DistributionRepository&, QString id),
                                                 Loaded (*next)(const Loaded&, const T&))
{
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    const Loaded start = *loaded;
    const std::shared_ptr<DistributionRepository> repository = m_repository;
    const core::Result<T> result = co_await call(*repository, start.distribution.id);
    if (emit.isDone())
        co_return;
    if (result.isFailure()) {
        emit(Failed{result.failure()->message()});
        co_return;
    }
    // `next` gets the copy made before the call, so changes other handlers made to the state
    // during the wait are not part of the result.
    emit(next(start, result.value()));
}

QCoro::Task<void> DistributionBloc::onPublishDistribution(PublishDistribution, Emitter& emit)
{
    co_await changeLoaded<QString>(
        emit, [](DistributionRepository& repository, QString id) { return repository.publishDistribution(id); },
        [](const Loaded& start, const QString& link) {
            // One clock reading serves both fields, so updatedAt and publishedAt are equal after
            // publishing.
            const core::DateTime now = core::DateTime::now();
            return start.copyWith({.distribution = start.distribution.copyWith(
                                       {.isPublished = true, .shareUrl = link, .updatedAt = now, .publishedAt = now})});
        });
}

QCoro::Task<void> DistributionBloc::onUnpublishDistribution(UnpublishDistribution, Emitter& emit)
{
    co_await changeLoaded<bool>(
        emit, [](DistributionRepository& repository, QString id) { return repository.unpublishDistribution(id); },
        // The link and publish time stay in the state; the next load brings the cleared ones.
        [](const Loaded& start, const bool&) {
            return start.copyWith({.distribution = start.distribution.copyWith(
                                       {.isPublished = false, .updatedAt = core::DateTime::now()})});
        });
}

QCoro::Task<void> DistributionBloc::onTogglePhotoSelection(TogglePhotoSelection event, Emitter& emit)
{
    const Loaded* loaded = loadedState();
    if (!loaded)
        co_return;
    // Nothing is awaited here, so the pointer stays valid up to the emit and the newest selection
    // is used. removeOne returns true when the id was selected; otherwise the id goes to the end.
    // From [a], toggling b gives [a, b], and toggling a then gives [b].
    QStringList selection = loaded->selectedPhotos;
    if (!selection.removeOne(event.photoId))
        selection << event.photoId;
    emit(loaded->copyWith({.selectedPhotos = selection}));
}

QCoro::Task<void> DistributionBloc::onClearPhotoSelection(ClearPhotoSelection, Emitter& emit)
{
    if (const Loaded* loaded = loadedState())
        emit(loaded->copyWith({.selectedPhotos = QStringList()}));
    // Keeps the function a coroutine: without it the body would hold no co_ keyword and would have
    // to return a Task itself.
    co_return;
}

// Replaces the link and updatedAt only; whether and when the distribution was published stays as
// it was.
QCoro::Task<void> DistributionBloc::onUpdateDistributionUrl(UpdateDistributionUrl, Emitter& emit)
{
    co_await changeLoaded<QString>(
        emit, [](DistributionRepository& repository, QString id) { return repository.updateDistributionUrl(id); },
        [](const Loaded& start, const QString& link) {
            return start.copyWith({.distribution = start.distribution.copyWith(
                                       {.shareUrl = link, .updatedAt = core::DateTime::now()})});
        });
}

} // namespace kv::distribution
