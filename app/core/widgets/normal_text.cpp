#include "core/widgets/normal_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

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
    return int(std::ceil(m_style.font.pixelSize() * m_style.lineHeight));
}

QStringList NormalText::visibleLines(int width) const
{
    QStringList lines;
    const QFontMetricsF metrics(m_style.font);
    // Explicit line breaks start new paragraphs; each wraps at word boundaries.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], m_style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> ranges;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            ranges.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        if (ranges.isEmpty())
            ranges.append({0, 0});
        for (int i = 0; i < ranges.size(); ++i) {
            const bool lastAllowed = m_maxLines && int(lines.size()) == *m_maxLines - 1;
            const bool moreFollows = i + 1 < ranges.size() || p + 1 < paragraphs.size();
            if (lastAllowed && moreFollows) {
                // The rest of the text goes on this line, cut with an ellipsis.
                QString rest = paragraphs[p].mid(ranges[i].first);
                for (int q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                QString elided = metrics.elidedText(rest.trimmed(), Qt::ElideRight, qMax(1, width));
                if (!elided.endsWith(QChar(0x2026)))
                    elided = metrics.elidedText(elided + QStringLiteral("  "), Qt::ElideRight,
                                                qMax(1.0, metrics.horizontalAdvance(elided) - 1));
                lines << elided;
                return lines;
            }
            lines << paragraphs[p].mid(ranges[i].first, ranges[i].second).trimmed();
        }
    }
    return lines;
}

QSize NormalText::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font);
    int widest = 0;
    for (const QString& paragraph : m_text.split(QLatin1Char('\n')))
        widest = qMax(widest, int(std::ceil(metrics.horizontalAdvance(paragraph))));
    return {widest, heightForWidth(widest)};
}

QSize NormalText::minimumSizeHint() const
{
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
