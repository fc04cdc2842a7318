// Paints one photo tile: the thumbnail (or its spinner, broken-image or placeholder icon), the
// selection tint and check, the name and size along the bottom and, outside selection mode,
// the delete mark. The frame is teal and 2 pixels wide while selected.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

namespace kv::core {
class NetworkImageCache;
}

namespace kv::distribution {

class PhotoItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kGap = 4;
    static constexpr int kRadius = 6;

    // Thumbnails come from `thumbnails`, which outlives the delegate.
    explicit PhotoItemDelegate(core::NetworkImageCache* thumbnails, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The tile inside its grid cell: the gap stays on the right and below.
    static QRect tileRect(const QRect& cell);
    static QRect deleteMarkRect(const QRect& cell);
    // The thumbnail's pixel size for a tile of that size.
    static QSize thumbnailSize(const QRect& tile, qreal devicePixelRatio);

private:
    core::NetworkImageCache* m_thumbnails;
};

} // namespace kv::distribution
