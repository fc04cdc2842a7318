// The picker's previews: one square tile per selected file in a four-column grid, the picture
// cropped to fill it, its 1-based position at the bottom left and a red remove button at the
// top right.
#pragma once

#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

class QStringListModel;

namespace kv::digital_album {

class PickerPreviews : public QListView {
    Q_OBJECT
public:
    explicit PickerPreviews(QWidget* parent = nullptr);

    void setFiles(const QStringList& files);
    // The remove button's rectangle of the tile at `row`, in viewport coordinates.
    QRect removeButtonRect(int row) const;

Q_SIGNALS:
    void removeRequested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fitTiles();
    QStringListModel* m_model;
};

class PickerPreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QRect removeRect(const QRect& tile);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kv::digital_album
