// The gallery's images as a grid of tiles (five columns, 1.5:1) or as rows with a 64 x 64
// thumbnail, in one list view that takes the height of its content: the editor's page
// scrolls, and only the tiles on screen are painted and loaded.
#pragma once

#include "features/portfolio/domain/entities/portfolio_gallery_item.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace kv::portfolio {

class GalleryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setItems(QList<PortfolioGalleryItem> items);
    const QList<PortfolioGalleryItem>& items() const { return m_items; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<PortfolioGalleryItem> m_items;
};

class GalleryView : public QListView {
    Q_OBJECT
public:
    enum class Mode { Grid, List };
    static constexpr int kColumns = 5;
    static constexpr int kGap = 8;
    static constexpr int kRowHeight = 88;

    explicit GalleryView(QWidget* parent = nullptr);

    GalleryModel* galleryModel() const { return m_model; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QSize tileSize() const { return m_tile; }
    // Where the edit and delete buttons of the item at `row` stand, in viewport coordinates.
    QRect editButtonRect(int row) const;
    QRect deleteButtonRect(int row) const;

Q_SIGNALS:
    void editRequested(int row);
    void deleteRequested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();

    GalleryModel* m_model;
    Mode m_mode = Mode::Grid;
    QSize m_tile;
};

class GalleryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GalleryDelegate(GalleryView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The button squares of a tile or a row drawn in `cell`.
    static QRect editRect(const QRect& cell, GalleryView::Mode mode);
    static QRect deleteRect(const QRect& cell, GalleryView::Mode mode);
    // The part of a cell a tile or a row covers (the cell less its gap).
    static QRect itemRect(const QRect& cell, GalleryView::Mode mode);

private:
    void paintTile(QPainter* painter, const QRect& rect, const PortfolioGalleryItem& item) const;
    void paintRow(QPainter* painter, const QRect& rect, const PortfolioGalleryItem& item) const;
    void paintPicture(QPainter* painter, const QRect& rect, const QString& url, int radius) const;

    GalleryView* m_view;
};

} // namespace kv::portfolio
