// List helpers of the album container: each answers a new list and leaves its input as it was.
#pragma once

#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QList>
#include <QString>

namespace kv::digital_album {

class BatchOperationsService {
public:
    BatchOperationsService() = delete;

    // The album first, then the albums in their order.
    static QList<DigitalAlbumEntity> addAlbumToList(const QList<DigitalAlbumEntity>& albums, const DigitalAlbumEntity& album)
    {
        QList<DigitalAlbumEntity> result;
        result.reserve(albums.size() + 1);
        result.append(album);
        result.append(albums);
        return result;
    }

    // Every album with the album's id replaced by it.
    static QList<DigitalAlbumEntity> updateAlbumsList(const QList<DigitalAlbumEntity>& albums, const DigitalAlbumEntity& album)
    {
        QList<DigitalAlbumEntity> result = albums;
        for (DigitalAlbumEntity& entry : result) {
            if (entry.id == album.id)
                entry = album;
        }
        return result;
    }

    static QList<DigitalAlbumEntity> removeAlbumFromList(const QList<DigitalAlbumEntity>& albums, const QString& albumId)
    {
        QList<DigitalAlbumEntity> result = albums;
        result.removeIf([&albumId](const DigitalAlbumEntity& entry) { return entry.id == albumId; });
        return result;
    }
};

} // namespace kv::digital_album
