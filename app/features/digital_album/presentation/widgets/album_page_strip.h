// An album's pages on its card: a placeholder without pages, the drag hint from two pages on,
// then the row of thumbnails. It changes nothing itself; the card's owner acts on its signals.
#pragma once

#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QWidget>

class QLabel;

namespace kv::digital_album {

class PageStripView;

class AlbumPageStrip : public QWidget {
    Q_OBJECT
public:
    explicit AlbumPageStrip(QWidget* parent = nullptr);
    void setAlbum(const DigitalAlbumEntity& album, bool narrow);

    bool showsPlaceholder() const;
    bool showsHint() const;
    PageStripView* view() const { return m_view; }

Q_SIGNALS:
    void moveRequested(int from, int dropIndex);
    void removeRequested(int row);
    void openRequested(int row);

private:
    QWidget* m_placeholder;
    QWidget* m_hint;
    PageStripView* m_view;
};

} // namespace kv::digital_album
