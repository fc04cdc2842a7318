#include "core/widgets/elided_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace kv::core {
namespace {

constexpr QChar kEllipsis(0x2026);

// Start and length of each line of one paragraph.
QList<QPair<int, int>> lineRanges(const QString& paragraph, const QFont& font, qreal width)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    if (ranges.isEmpty())
        ranges.append({0, 0});
    return ranges;
}

// `rest` on one line, always ending in an ellipsis: the text it stands for goes on.
QString cutLine(const QString& rest, const QFontMetricsF& metrics, qreal width)
{
    const QString line = metrics.elidedText(rest, Qt::ElideRight, width);
    if (line.endsWith(kEllipsis))
        return line;
    if (line.isEmpty())
        return QString(kEllipsis);
    // It fitted whole, yet more text follows: a little narrower makes room for the ellipsis.
    return metrics.elidedText(line, Qt::ElideRight, std::max<qreal>(1, metrics.horizontalAdvance(line) - 1));
}

} // namespace

QStringList elidedLines(const QString& text, const QFont& font, qreal width, std::optional<int> maxLines)
{
    width = std::max<qreal>(1, width);
    const QFontMetricsF metrics(font);
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (int p = 0; p < paragraphs.size(); ++p) {
        const QList<QPair<int, int>> ranges = lineRanges(paragraphs[p], font, width);
        for (int i = 0; i < ranges.size(); ++i) {
            const bool lastAllowed = maxLines && int(lines.size()) == *maxLines - 1;
            const bool moreFollows = i + 1 < ranges.size() || p + 1 < paragraphs.size();
            if (lastAllowed && moreFollows) {
                QStringList rest{paragraphs[p].mid(ranges[i].first)};
                rest += paragraphs.mid(p + 1);
                lines << cutLine(rest.join(QLatin1Char(' ')).trimmed(), metrics, width);
                return lines;
            }
            lines << paragraphs[p].mid(ranges[i].first, ranges[i].second).trimmed();
        }
    }
    return lines;
}

} // namespace kv::core
