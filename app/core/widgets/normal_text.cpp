/*
 * Wraps, measures and paints plain text in one style. The line split comes from visibleLines()
 * alone: heightForWidth() counts its lines and paintEvent() draws them, so the height a layout
 * reserves matches what is painted at that width. Setters that can change the split also call
 * updateGeometry(), or the parent layout would keep the old size; colour and centring only need a
 * repaint.
 */
#include "core/widgets/normal_text.h"

#include "core/widgets/elided_lines.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace kv::core {

NormalText::NormalText(QString text, double size, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(getNormalTextStyle(size, weight))
{
    setFont(m_style.font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_TranslucentBackground);
}

void NormalText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void NormalText::setColor(const QColor& color)
{
    m_style.color = color;
    update();
}

void NormalText::setCentered(bool centered)
{
    m_centered = centered;
    update();
}

void NormalText::setMaxLines(std::optional<int> maxLines)
{
    m_maxLines = maxLines;
    updateGeometry();
    update();
}

int NormalText::lineHeightPx() const
{
    // Rounded up so that rows start on whole pixels: 15 px at a factor of 1.5 is 22.5, so 23. The
    // font must be sized in pixels, as pixelSize() is -1 for one sized in points.
    return int(std::ceil(m_style.font.pixelSize() * m_style.lineHeight));
}

QStringList NormalText::visibleLines(int width) const
{
    return elidedLines(m_text, m_style.font, width, m_maxLines);
}

QSize NormalText::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font);
    int widest = 0;
    // Paragraphs are measured unwrapped; rounding up keeps a fraction of a pixel from forcing a
    // wrap at the hinted width.
    for (const QString& paragraph : m_text.split(QLatin1Char('\n')))
        widest = qMax(widest, int(std::ceil(metrics.horizontalAdvance(paragraph))));
    return {widest, heightForWidth(widest)};
}

QSize NormalText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label narrower than its text.
    return {0, lineHeightPx()};
}

int NormalText::heightForWidth(int width) const
{
    return int(visibleLines(width).size()) * lineHeightPx();
}

void NormalText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_style.font);
    painter.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    const int lineHeight = lineHeightPx();
    int y = 0;
    for (const QString& line : visibleLines(width())) {
        const QRect box(0, y, width(), lineHeight);
        painter.drawText(box, (m_centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace kv::core
