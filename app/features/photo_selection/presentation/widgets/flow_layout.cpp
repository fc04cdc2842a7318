/*
 * Computes a wrapping row layout whose height depends on the width it is given. Measuring and
 * placing share one path: heightForWidth and setGeometry both call arrange, which takes lines from
 * breakIntoLines, has justifyLine settle their start, gap and widths, and then stacks them. Since
 * both go through the same steps, the reported height matches the placement at that width. Items
 * that report themselves empty, such as those of hidden widgets, take no room.
 */
#include "features/photo_selection/presentation/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace kv::photo_selection {
namespace {

// The width must be the final one after justification, since an item that wraps its text grows
// taller as it narrows.
int heightAt(QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent, Justify justify, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_justify(justify), m_horizontalSpacing(horizontalSpacing), m_verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and takeAt returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setJustify(Justify justify)
{
    if (m_justify == justify)
        return;
    m_justify = justify;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Gives null for an index out of range, which Qt relies on when it walks a layout's items.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height is harmless because arrange reads only the position and width of the
    // rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item allows; the height follows the width.
    QSize size;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Spacing counts the gaps between shown items: three items have two gaps, and none or one has
    // zero.
    width += std::max(0, shown - 1) * m_horizontalSpacing;
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

FlowLayout::Lines FlowLayout::breakIntoLines(int available) const
{
    // Starts with one empty line so that last() is valid; it stays empty when no item is shown,
    // and arrange skips it.
    Lines lines(1);
    int used = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The hint is raised to the item's minimum and cut to the line. With 200 available, a hint
        // of 300 gives 200. The inner min keeps the lower bound from exceeding the upper one,
        // which std::clamp requires.
        const int width = std::clamp(item->sizeHint().width(), std::min(item->minimumSize().width(), available), available);
        // An item never wraps away from an empty line, so even one as wide as the line gets
        // placed. With 200 available, spacing 8 and 120 used, a width of 72 still fits and 73
        // wraps.
        if (!lines.last().isEmpty() && used + m_horizontalSpacing + width > available) {
            lines.append(QList<Placed>());
            used = 0;
        }
        used += (lines.last().isEmpty() ? 0 : m_horizontalSpacing) + width;
        lines.last().append({item, width});
    }
    return lines;
}

void FlowLayout::justifyLine(QList<Placed>& line, int available, int& x, int& gap) const
{
    int content = 0;
    for (const Placed& placed : line)
        content += placed.width;
    const int count = int(line.size());
    const int extra = std::max(0, available - content - (count - 1) * m_horizontalSpacing);
    gap = m_horizontalSpacing;
    switch (m_justify) {
    case Justify::Start:
        break;
    case Justify::End:
        x += extra;
        break;
    case Justify::SpaceBetween:
        // A lone item stays at the start, and the check also avoids dividing by zero. With three
        // items, spacing 8 and 10 extra, the gap becomes 13.
        if (count > 1)
            gap += extra / (count - 1);
        break;
    case Justify::Fill:
        for (int i = 0; i < count; ++i)
            line[i].width += extra / count + (i < extra % count ? 1 : 0);
        break;
    }
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int available = std::max(0, area.width());
    int y = area.top();
    bool first = true;
    for (QList<Placed>& line : breakIntoLines(available)) {
        if (line.isEmpty())
            continue;
        int x = area.left();
        int gap = 0;
        justifyLine(line, available, x, gap);
        int lineHeight = 0;
        for (const Placed& placed : line)
            lineHeight = std::max(lineHeight, heightAt(placed.item, placed.width));
        if (!first)
            y += m_verticalSpacing;
        first = false;
        if (apply) {
            for (const Placed& placed : line) {
                const int height = std::min(lineHeight, heightAt(placed.item, placed.width));
                // Shorter items are centred in their line: one 24 high in a line of 40 sits 8
                // lower.
                placed.item->setGeometry(QRect(x, y + (lineHeight - height) / 2, placed.width, height));
                x += placed.width + gap;
            }
        }
        y += lineHeight;
    }
    const QMargins margins = contentsMargins();
    // Measured from the top of the inner area with the margins added back, so the result does not
    // depend on where the rectangle lies.
    return y - area.top() + margins.top() + margins.bottom();
}

} // namespace kv::photo_selection
