#include "features/digital_album/presentation/bloc/hand_over_albums.h"

#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

namespace kv::digital_album {
namespace {

std::shared_ptr<DigitalAlbumBloc> makeHandOverBloc()
{
    return std::make_shared<DigitalAlbumBloc>(
        core::sl.getShared<DigitalAlbumRepository>(), core::sl.getShared<CreateDigitalAlbumUsecase>(),
        core::sl.getShared<GetDigitalAlbumUsecase>(), core::sl.getShared<AddPageToAlbumUsecase>(),
        core::sl.getShared<GenerateDigitalAlbumUsecase>(), core::sl.getShared<ShareDigitalAlbumUsecase>());
}

} // namespace

void provideHandOverAlbums(QWidget* view, const QString& projectId,
                           std::function<void(const DigitalAlbumState&)> onState)
{
    auto* scope = new core::ProviderScope(view);
    scope->provideLazy<DigitalAlbumBloc>(&makeHandOverBloc);
    const std::shared_ptr<DigitalAlbumBloc> bloc = scope->read<DigitalAlbumBloc>();
    core::blocBuilder(*bloc, view, std::move(onState));
    bloc->add(album_event::Started{projectId});
}

std::shared_ptr<DigitalAlbumBloc> handOverAlbumsOf(const QWidget* view)
{
    auto* scope = view->findChild<core::ProviderScope*>(QString(), Qt::FindDirectChildrenOnly);
    return scope ? scope->read<DigitalAlbumBloc>() : nullptr;
}

} // namespace kv::digital_album
