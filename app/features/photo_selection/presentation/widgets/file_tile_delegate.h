// Paints one tile of a photo-selection grid: the picture (a thumbnail decoded at 80 x 60 off
// the UI thread, a folder icon or a document icon) over the name and a size or item count.
// Raw tiles (RawFileItem) show the selection look; picked tiles (CustomerPickedItem) draw
// folders in green and have no selection.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"

#include <QCache>
#include <QColor>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kv::photo_selection {

class FileTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Kind { Raw, Picked };
    static inline const QSize kThumbnailSize{80, 60};

    FileTileDelegate(Kind kind, QObject* parent = nullptr);

    void setCompact(bool compact) { m_compact = compact; }
    void setGap(int gap) { m_gap = gap; }
    // Every item fills its grid cell (the gap stays on its right and below).
    void setCellSize(QSize size) { m_cellSize = size; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "<n> items" for a folder, "<size / 1024, rounded> KB" for anything else.
    static QString caption(const LocalObjectEntity& node);
    // The name as the tile shows it: at most two lines, wrapped anywhere when a word does not fit,
    // the second ending in an ellipsis when the name is longer.
    QStringList nameLines(const QString& name) const;
    // The least tile height whose caption (two fifths of it) holds two name lines and the label.
    static int minimumTileHeight(bool compact);
    // ".jpg", ".jpeg" and ".png", in any case, get a thumbnail.
    static bool hasThumbnail(const LocalObjectEntity& node);
    QColor folderColor() const;

private:
    QRectF tileIn(const QRect& cell) const;
    void paintPicture(QPainter* painter, const QRectF& area, const LocalObjectEntity& node) const;
    // Centred lines of `text` (wrapped to two lines when `wrap`), shaped once per text and area.
    void drawLines(QPainter* painter, const QRectF& area, const QString& text, const QFont& font, bool wrap) const;

    Kind m_kind;
    bool m_compact = false;
    int m_gap = 8;
    QSize m_cellSize;
    // About twenty screens of tiles: each entry keeps its glyphs' layout, and a wheel fling
    // through a large folder would otherwise fill it with names scrolled past.
    mutable QCache<QString, QList<QStaticText>> m_shapedLines{1024};
};

} // namespace kv::photo_selection
