// The state container of one distribution: the tab makes one of its own each time it is shown,
// and the registry holds another that the photo-selection hand-over drives. Both call the one
// repository directly. Handlers run concurrently; each builds its states from the state it
// started in, so the shown state may lag behind the stored document until the next load.
// Every state is published, equal to the last or not.
//
// Handlers copy what they use before their first wait. An upload is a run of its own
// (DistributionUploadRun) that the container starts and whose states it publishes: a closed (or
// destroyed) container stops publishing, but the run goes on storing its photos.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/timeout.h"
#include "features/distribution/domain/repositories/distribution_repository.h"
#include "features/distribution/domain/services/preparation_context.h"
#include "features/distribution/presentation/bloc/distribution_event.h"
#include "features/distribution/presentation/bloc/distribution_state.h"

#include <chrono>
#include <memory>

namespace kv::distribution {

class DistributionBloc : public core::Bloc<DistributionEvent, DistributionState> {
    Q_OBJECT
public:
    // The pause after each file's first progress state, so the page shows it moving.
    static constexpr std::chrono::milliseconds kFilePause{100};

    struct Options {
        // The face service, waits and settings of each upload run's photo preparation.
        PreparationContext::Options processing;
        // Measures kFilePause (a real timer when empty).
        core::Sleep sleep;
    };

    explicit DistributionBloc(std::shared_ptr<DistributionRepository> repository, Options options = {});

    const std::shared_ptr<DistributionRepository>& repository() const { return m_repository; }

private:
    QCoro::Task<void> onLoadDistribution(distribution_event::LoadDistribution event, Emitter& emit);
    QCoro::Task<void> onUpdateDistributionInfo(distribution_event::UpdateDistributionInfo event, Emitter& emit);
    QCoro::Task<void> onUploadPhotos(distribution_event::UploadPhotos event, Emitter& emit);
    QCoro::Task<void> onDeletePhoto(distribution_event::DeletePhoto event, Emitter& emit);
    QCoro::Task<void> onDeleteSelectedPhotos(distribution_event::DeleteSelectedPhotos event, Emitter& emit);
    QCoro::Task<void> onPublishDistribution(distribution_event::PublishDistribution event, Emitter& emit);
    QCoro::Task<void> onUnpublishDistribution(distribution_event::UnpublishDistribution event, Emitter& emit);
    QCoro::Task<void> onTogglePhotoSelection(distribution_event::TogglePhotoSelection event, Emitter& emit);
    QCoro::Task<void> onClearPhotoSelection(distribution_event::ClearPhotoSelection event, Emitter& emit);
    QCoro::Task<void> onUpdateDistributionUrl(distribution_event::UpdateDistributionUrl event, Emitter& emit);

    // The loaded state a handler starts from; none makes the handler do nothing.
    const distribution_state::DistributionLoaded* loadedState() const;
    // One repository call on the loaded distribution: a failure becomes the error state, a value
    // the state `next` makes of the loaded one as it stood when the call started.
    template <class T>
    QCoro::Task<void> changeLoaded(Emitter& emit,
                                   QCoro::Task<core::Result<T>> (*call)(DistributionRepository&, QString id),
                                   distribution_state::DistributionLoaded (*next)(
                                       const distribution_state::DistributionLoaded&, const T&));

    std::shared_ptr<DistributionRepository> m_repository;
    Options m_options;
};

} // namespace kv::distribution
