// The albums of the open project and the outcome of the last album operation. The album page
// and the photo-selection hand-over send events; handlers run concurrently and decide on the
// state that is current when they reach each step. Equal states are not published again.
#pragma once

#include "core/bloc/bloc.h"
#include "features/digital_album/domain/repositories/digital_album_repository.h"
#include "features/digital_album/domain/usecases/add_page_to_album_usecase.h"
#include "features/digital_album/domain/usecases/create_digital_album_usecase.h"
#include "features/digital_album/domain/usecases/generate_digital_album_usecase.h"
#include "features/digital_album/domain/usecases/get_digital_album_usecase.h"
#include "features/digital_album/domain/usecases/share_digital_album_usecase.h"
#include "features/digital_album/presentation/bloc/digital_album_event.h"
#include "features/digital_album/presentation/bloc/digital_album_state.h"

#include <memory>
#include <optional>

namespace kv::digital_album {

class DigitalAlbumBloc : public core::Bloc<DigitalAlbumEvent, DigitalAlbumState> {
    Q_OBJECT
public:
    DigitalAlbumBloc(std::shared_ptr<DigitalAlbumRepository> repository,
                     std::shared_ptr<CreateDigitalAlbumUsecase> createAlbum,
                     std::shared_ptr<GetDigitalAlbumUsecase> getAlbum,
                     std::shared_ptr<AddPageToAlbumUsecase> addPage,
                     std::shared_ptr<GenerateDigitalAlbumUsecase> generateAlbum,
                     std::shared_ptr<ShareDigitalAlbumUsecase> shareAlbum);

    // A new container made of the same collaborators, for a dialog that drives its own.
    std::unique_ptr<DigitalAlbumBloc> makeSibling() const;

    // A stored "generating" album with no generation running here is stale.
    bool isGenerationRunning(const QString& albumId) const;

    // The message shown for a failed operation ("add page", "create album", ...).
    static QString contextualErrorMessage(const QString& operation, const QString& error);

private:
    QCoro::Task<void> onStarted(album_event::Started event, Emitter& emit);
    QCoro::Task<void> onRefresh(album_event::Refresh event, Emitter& emit);
    QCoro::Task<void> onCreateAlbum(album_event::CreateAlbum event, Emitter& emit);
    QCoro::Task<void> onAddPage(album_event::AddPage event, Emitter& emit);
    QCoro::Task<void> onReorderPages(album_event::ReorderPages event, Emitter& emit);
    QCoro::Task<void> onRemovePage(album_event::RemovePage event, Emitter& emit);
    QCoro::Task<void> onGenerateAlbum(album_event::GenerateAlbum event, Emitter& emit);
    QCoro::Task<void> onShareAlbum(album_event::ShareAlbum event, Emitter& emit);
    QCoro::Task<void> onDeleteAlbum(album_event::DeleteAlbum event, Emitter& emit);

    std::shared_ptr<DigitalAlbumRepository> m_repository;
    std::shared_ptr<CreateDigitalAlbumUsecase> m_createAlbum;
    std::shared_ptr<GetDigitalAlbumUsecase> m_getAlbum;
    std::shared_ptr<AddPageToAlbumUsecase> m_addPage;
    std::shared_ptr<GenerateDigitalAlbumUsecase> m_generateAlbum;
    std::shared_ptr<ShareDigitalAlbumUsecase> m_shareAlbum;
};

} // namespace kv::digital_album
