// What the panel does for a hand-over of the picks to an album: it keeps the picks that may leave
// the machine, starts the album's hand-over run with them, shows the run's progress in a dialog
// and its end in snack bars.
#pragma once

#include "core/utils/run_progress.h"
#include "core/utils/timeout.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kv::digital_album {
class DigitalAlbumBloc;
}

namespace kv::photo_selection::handover {

class AlbumHandOverDialog;

struct AlbumHandOverRequest {
    // The panel the picks come from: snack bars go over its window, and once it is gone the run
    // changes nothing on screen.
    QPointer<QWidget> panel;
    QPointer<AlbumHandOverDialog> dialog;
    std::shared_ptr<digital_album::DigitalAlbumBloc> bloc;
    // As the dialog listed it: its page count numbers the new pages.
    digital_album::DigitalAlbumEntity album;
    PickedFiles picked;
    // Pauses and time limits; real timers when empty.
    core::Sleep sleep;
    // Told of each progress of the run once its dialog shows it.
    std::function<void(const core::RunProgress&)> onProgress;
};

// Never throws: every outcome ends in a snack bar or a log line.
QCoro::Task<void> handOverToAlbum(AlbumHandOverRequest request);

} // namespace kv::photo_selection::handover
