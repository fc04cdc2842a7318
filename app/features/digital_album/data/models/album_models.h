// The stored forms of the album values. A value converts itself (toMap, fromMap), so each model
// is its entity under the name the data layer uses.
#pragma once

#include "features/digital_album/domain/entities/album_page_entity.h"
#include "features/digital_album/domain/entities/album_share_entity.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QList>

namespace kv::digital_album {

using DigitalAlbumModel = DigitalAlbumEntity;
using AlbumPageModel = AlbumPageEntity;
using AlbumShareModel = AlbumShareEntity;
using AlbumList = QList<DigitalAlbumEntity>;

} // namespace kv::digital_album
