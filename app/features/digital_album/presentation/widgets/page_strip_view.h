// The row of an album's page thumbnails: left to right, scrolled sideways, one tile per page in
// the album's order. Pressing a tile and moving drags it at once; dropping it elsewhere asks for
// the new order. The red button of a tile asks to remove its page; a double click opens it.
#pragma once

#include "features/digital_album/domain/entities/album_page_entity.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

namespace kv::digital_album {

class PageStripModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setPages(const QList<AlbumPageEntity>& pages);
    const QList<AlbumPageEntity>& pages() const { return m_pages; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<AlbumPageEntity> m_pages;
};

class PageTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PageTileDelegate(QObject* parent);
    void setNarrow(bool narrow) { m_narrow = narrow; }
    QSize tileSize() const;
    static constexpr int kGap = 8;
    static constexpr int kRemoveSide = 24;
    // The remove button of a tile drawn in `cell`.
    QRect removeRect(const QRect& cell) const;

    // The address the tile of `page` shows now: its thumbnail, or its image after the thumbnail
    // failed; none when both failed.
    std::optional<QString> shownUrl(const AlbumPageEntity& page, QSize pixels) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_narrow = false;
    // Failures already written to the console, once per page and address.
    mutable QSet<QString> m_reported;
};

class PageStripView : public QListView {
    Q_OBJECT
public:
    explicit PageStripView(QWidget* parent = nullptr);
    void setPages(const QList<AlbumPageEntity>& pages, bool narrow);
    PageStripModel* stripModel() const { return m_model; }
    PageTileDelegate* tileDelegate() const { return m_delegate; }

    // The drop index of a point in the viewport: the number of tiles whose middle lies left of
    // it, the dragged one included.
    int dropIndexAt(QPoint viewportPoint) const;

Q_SIGNALS:
    void moveRequested(int from, int dropIndex);
    void removeRequested(int row);
    void openRequested(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // A picture arrived in the shared cache: only strips that show it repaint.
    void repaintIfShown(const QString& url);

    PageStripModel* m_model;
    PageTileDelegate* m_delegate;
    int m_pressedRow = -1;
    QPoint m_pressPoint;
    bool m_dragging = false;
    int m_dropIndex = -1;
};

} // namespace kv::digital_album
