// One upload of files into a distribution container's loaded distribution: one file at a time,
// prepared, stored and appended, with a container state after every step, then the stored
// distribution read back. The container takes the upload (its first state, uploading at 0) and
// starts the run with the state it took it in; the run's states build on that one.
//
// The run owns itself; its owner is the container, and it reports through the container's
// states. Once the container is closed or gone the run publishes nothing more, but it goes on
// storing its photos. The sender's handle is completed once, however the run ends.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/self_owned_run.h"
#include "core/utils/timeout.h"
#include "features/distribution/domain/repositories/distribution_repository.h"
#include "features/distribution/domain/services/preparation_context.h"
#include "features/distribution/presentation/bloc/distribution_event.h"
#include "features/distribution/presentation/bloc/distribution_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace kv::distribution {

class DistributionBloc;

class DistributionUploadRun : public core::SelfOwnedRun {
    Q_OBJECT
public:
    struct Request {
        QStringList filePaths;
        std::shared_ptr<UploadRunHandle> handle;
        // The loaded state the container took the upload in.
        distribution_state::DistributionLoaded start;
        std::shared_ptr<DistributionRepository> repository;
        PreparationContext::Options preparation;
        // Measures the pause after each file's first state (a real timer when empty).
        core::Sleep sleep;
    };

    // Starts the run on the next turn of the event loop. `publish` is the container's: it
    // publishes only while the container is open.
    static void start(Request request, DistributionBloc* container, core::Emitter<DistributionState> publish);

    // A run that broke off still completes the handle.
    ~DistributionUploadRun() override;

private:
    DistributionUploadRun(Request request, DistributionBloc* container, core::Emitter<DistributionState> publish);

    QCoro::Task<void> run() override;
    QCoro::Task<void> uploadAll();
    // The files that still exist; the others are reported failed.
    QStringList existingFiles();
    QCoro::Task<void> uploadOne(QString file, int index, int count);
    // Publishes the distribution with the run's photos, then the one read back from the store.
    QCoro::Task<void> publishStored();
    // The container's state as it stands now, no longer uploading.
    void publishIdle();
    void failed(const QString& path, const QString& problem);
    // Tells the sender how the run ended; once.
    void completeHandle();

    // The start state's photos followed by the run's.
    DistributionEntity withUploaded() const;
    distribution_state::DistributionLoaded progress(bool isUploading, double value) const;

    Request m_request;
    QPointer<const DistributionBloc> m_container;
    core::Emitter<DistributionState> m_publish;
    std::shared_ptr<PreparationContext> m_context;
    QList<DistributionPhoto> m_uploaded;
    // Files stored.
    int m_stored = 0;
    // Each file not stored, for the sender, in the order the run met them.
    QList<FailedPhoto> m_failures;
    // "Photo <n>: <error>" per prepared file not stored, for the container's failure state.
    QStringList m_errors;
};

} // namespace kv::distribution
