// The album container of a hand-over dialog: it lists the project's albums and then takes the
// picked files as pages. Made from the registry for one view, it lives and closes with that
// view, so the side that hands files over never builds or names the container itself.
#pragma once

#include "features/digital_album/presentation/bloc/digital_album_state.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kv::digital_album {

class DigitalAlbumBloc;

// Gives `view` an album container of its own; `onState` hears its state now and on every change.
// The container starts listing the albums of `projectId`.
void provideHandOverAlbums(QWidget* view, const QString& projectId,
                           std::function<void(const DigitalAlbumState&)> onState);

// The container provideHandOverAlbums() gave `view`, or none.
std::shared_ptr<DigitalAlbumBloc> handOverAlbumsOf(const QWidget* view);

} // namespace kv::digital_album
