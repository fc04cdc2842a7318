// One hand-over of the picked files to the project's distribution: the files are filtered on a
// worker, those whose names the distribution already holds are left out, and the rest go to the
// application-wide distribution container as one upload, whose progress the dialog follows until
// the container reports the run's end.
#pragma once

#include "core/utils/timeout.h"
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kv::distribution {
class DistributionBloc;
}

namespace kv::photo_selection::handover {

class DistributionHandOverDialog;
class HandOverRun;

inline constexpr std::chrono::milliseconds kFirstLoadWait{1000};
inline constexpr std::chrono::milliseconds kLoadPoll{100};
inline constexpr int kLoadPolls = 30;
inline constexpr std::chrono::milliseconds kUploadPoll{1000};
// Seconds without any state of the container before the hand-over gives up waiting.
inline constexpr int kUploadIdlePolls = 300;
inline constexpr std::chrono::milliseconds kCloseWhenAllPresent{2000};
inline constexpr std::chrono::milliseconds kCloseWhenCompleted{3000};
inline constexpr std::chrono::milliseconds kCloseWhenFailed{5000};

struct DistributionHandOverRequest {
    // The panel the picks come from: snack bars go over its window, and once it is gone the run
    // changes nothing on screen.
    QPointer<QWidget> panel;
    // The confirmation, closed when the run begins.
    QPointer<DistributionHandOverDialog> dialog;
    // The application-wide container; it outlives every run.
    QPointer<distribution::DistributionBloc> bloc;
    PickedFiles picked;
    // Waits, polls and time limits; real timers when empty.
    core::Sleep sleep;
    // Told of the run's object once its progress dialog shows, before its next progress map.
    std::function<void(HandOverRun*)> onRunStarted;
};

// Never throws: every outcome ends in a snack bar or a log line.
QCoro::Task<void> runDistributionHandOver(DistributionHandOverRequest request);

} // namespace kv::photo_selection::handover
