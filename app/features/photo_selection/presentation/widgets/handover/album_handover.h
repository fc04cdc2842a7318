// One hand-over of the picked files to an album: the files whose cleaned names the album does not
// hold yet go in batches; each is reduced when large, uploaded into the album's folder and added
// as a page through the dialog's container. A file counts as added once its page is stored.
#pragma once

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
class HandOverRun;

inline constexpr int kBatchPauseMs = 100;
inline constexpr int kReadLimitSeconds = 60;
inline constexpr int kAlbumPageLimit = 50;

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
    // Told of the run's object once its progress dialog shows, before its first progress map.
    std::function<void(HandOverRun*)> onRunStarted;
};

// Never throws: every outcome ends in a snack bar or a log line.
QCoro::Task<void> runAlbumHandOver(AlbumHandOverRequest request);

} // namespace kv::photo_selection::handover
