// One page in a large view: the page's image fitted inside the dialog (a ring of the bytes
// received while it loads, a red notice when it fails), a round close button, and "Page <n>"
// with the file's name and size. A click outside closes it.
#pragma once

#include "core/widgets/dialog_overlay.h"
#include "features/digital_album/domain/entities/album_page_entity.h"

#include <QCoroTask>

class QImage;
class QLabel;

namespace kv::digital_album {

namespace album_parts {
class ProgressRing;
}

class PageDetailDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    // `number`: the page's position in the album, from 1.
    PageDetailDialog(QWidget* anchor, const AlbumPageEntity& page, int number);

    QStringList infoLines() const;
    bool showsFailure() const;
    bool showsImage() const;
    double progress() const;

private:
    // The picture is decoded off the UI thread; the dialog may close before it is.
    QCoro::Task<void> load(QString url);
    void showImage(const QImage& image);
    void showFailure();

    QWidget* m_box;
    album_parts::ProgressRing* m_ring;
    QWidget* m_failure;
    QLabel* m_image;
    QList<QLabel*> m_info;
};

} // namespace kv::digital_album
