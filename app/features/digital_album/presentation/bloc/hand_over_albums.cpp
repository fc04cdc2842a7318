/*
 * Gives a view an album container of its own, kept in a provider scope that is the view's child,
 * and finds it again later by searching the view for that scope.
 */
#include "features/digital_album/presentation/bloc/hand_over_albums.h"

#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

namespace kv::digital_album {

void provideHandOverAlbums(QWidget* view, const QString& projectId,
                           std::function<void(const DigitalAlbumState&)> onState)
{
    // A container of its own, beside the album tab's, over the same services.
    const std::shared_ptr<DigitalAlbumBloc> bloc = core::sl.getShared<DigitalAlbumBloc>()->makeSibling();
    (new core::ProviderScope(view))->provideValue(bloc);
    // Attached before the event below is added, so `onState` hears the first load from its start.
    core::blocBuilder(*bloc, view, std::move(onState));
    bloc->add(album_event::Started{projectId});
}

std::shared_ptr<DigitalAlbumBloc> handOverAlbumsOf(const QWidget* view)
{
    // Direct children only, so a scope belonging to a widget deeper inside the view is not taken
    // for the view's own.
    auto* scope = view->findChild<core::ProviderScope*>(QString(), Qt::FindDirectChildrenOnly);
    return scope ? scope->read<DigitalAlbumBloc>() : nullptr;
}

} // namespace kv::digital_album
