// What the panel does for a hand-over of the picks to the distribution: it keeps the picked
// image files that may leave the machine, starts the distribution's hand-over run with them,
// shows the run's progress in a dialog and its end in a snack bar.
#pragma once

#include "core/utils/run_progress.h"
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
    // Told of each progress of the run once its dialog shows it.
    std::function<void(const core::RunProgress&)> onProgress;
};

// Never throws: every outcome ends in a snack bar or a log line.
QCoro::Task<void> handOverToDistribution(DistributionHandOverRequest request);

} // namespace kv::photo_selection::handover
