// The album rows of the album hand-over dialog: a status mark, the name, the page count, the
// status chip and a forward arrow. Albums that take no pages are drawn dimmed.
#pragma once

#include "features/digital_album/domain/entities/album_status.h"

#include <QColor>
#include <QStyledItemDelegate>

namespace kv::photo_selection::handover {

// Item data roles of the album rows.
namespace album_role {
inline constexpr int status = Qt::UserRole + 1; // int of digital_album::AlbumStatus
inline constexpr int pageCount = Qt::UserRole + 2;
inline constexpr int albumId = Qt::UserRole + 3;
} // namespace album_role

QColor albumStatusColour(digital_album::AlbumStatus status);

class AlbumListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 64;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kv::photo_selection::handover
