// One hand-over of picked files to the project's distribution: the files whose names the
// distribution already holds are left out, and the rest go to the application-wide container as
// one upload, whose progress the run follows until the container reports the upload's end.
//
// The run owns itself and ends with `finished`. Its `owner` (the panel the picks come from) only
// watches: once it is gone the run stops at its next wait and reports nothing. The run never
// cancels the container's upload; an upload given up on goes on without it.
#pragma once

#include "core/utils/self_owned_run.h"
#include "core/utils/timeout.h"
#include "features/distribution/presentation/bloc/distribution_event.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <optional>

class QWidget;

namespace kv::distribution {

class DistributionBloc;

class DistributionHandOverRun : public core::ReportingRun<DistributionHandOverRun> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstLoadWait{1000};
    static constexpr std::chrono::milliseconds kLoadPoll{100};
    static constexpr int kLoadPolls = 30;
    static constexpr std::chrono::milliseconds kUploadPoll{1000};
    // Seconds without any state of the container before the run gives up waiting.
    static constexpr int kUploadIdlePolls = 300;

    struct Request {
        // The application-wide container; it outlives every run.
        QPointer<DistributionBloc> bloc;
        QString projectId;
        // The picked image files, in order.
        QStringList paths;
        // Waits, polls and time limits; real timers when empty.
        core::Sleep sleep;
    };

    struct Outcome {
        enum class Kind {
            // Every name is already there; nothing was sent.
            AllPresent,
            // The container stored at least one photo.
            Completed,
            // The container reported a failure; the last progress says so.
            Refused,
            // The container was silent for too long.
            TimedOut,
            // The run itself broke off.
            Broken,
        };
        Kind kind = Kind::Broken;
        // The paths sent.
        int newFiles = 0;
        std::optional<UploadRunCounts> counts;
        // What went wrong, as the user reads it, for Refused, TimedOut and Broken.
        QString error;
    };

    // The container that the view of `context` is given.
    static QPointer<DistributionBloc> providedTo(const QWidget* context);

Q_SIGNALS:
    void finished(const kv::distribution::DistributionHandOverRun::Outcome& outcome);

private:
    friend class core::ReportingRun<DistributionHandOverRun>;

    DistributionHandOverRun(Request request, QObject* owner);
    // A run that failed with a kind of its own reports that kind.
    static Outcome outcomeOfError(const std::exception_ptr& error);
    // None once the owner has gone.
    QCoro::Task<std::optional<Outcome>> handOver();

    Request m_request;
};

} // namespace kv::distribution
