// Lays its items out left to right and wraps onto a new line when the width runs out, so a row
// of buttons stays whole on a narrow window. Each line places its items by `Justify`; an item
// wider than the line gets the line's width (and the height it needs at that width).
#pragma once

#include <QLayout>
#include <QList>

namespace kv::photo_selection {

class FlowLayout : public QLayout {
public:
    enum class Justify {
        Start,        // packed at the start
        End,          // packed at the end
        SpaceBetween, // first at the start, last at the end, the rest spread between
        Fill,         // every item widened to share the line
    };

    FlowLayout(QWidget* parent, Justify justify, int horizontalSpacing, int verticalSpacing);
    ~FlowLayout() override;

    void setJustify(Justify justify);
    Justify justify() const { return m_justify; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Placed {
        QLayoutItem* item;
        int width;
    };
    using Lines = QList<QList<Placed>>;

    // Places the items in `rect` (only measures when `apply` is false); answers the height used.
    int arrange(const QRect& rect, bool apply) const;
    // The shown items in lines of at most `available` width, each at the width it gets.
    Lines breakIntoLines(int available) const;
    // Spreads the line's room by the justification: where it starts (`x`), the gap between its
    // items and, to fill it, their widths.
    void justifyLine(QList<Placed>& line, int available, int& x, int& gap) const;

    QList<QLayoutItem*> m_items;
    Justify m_justify;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};

} // namespace kv::photo_selection
