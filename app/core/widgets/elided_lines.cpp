#include "core/widgets/elided_lines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <optional>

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

// The extension with its dot: a short run of letters and digits after the last dot that does not
// start the name. Empty when there is none.
QString extensionOf(const QString& name)
{
    constexpr qsizetype kLongestExtension = 8;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1 || name.size() - dot - 1 > kLongestExtension)
        return {};
    const QString extension = name.mid(dot);
    const bool plain = std::all_of(extension.begin() + 1, extension.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return plain ? extension : QString();
}

bool endsAWord(QChar c)
{
    return c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The parts of `text` that a line may end after: each runs up to and including a blank, "_" or "-".
QStringList wordsOf(const QString& text)
{
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (endsAWord(text[i])) {
            words << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < text.size())
        words << text.mid(start);
    return words;
}

class LineFit {
public:
    LineFit(const QFont& font, qreal width) : m_metrics(font), m_width(width) {}

    const QFontMetricsF& metrics() const { return m_metrics; }
    qreal width() const { return m_width; }
    // A blank at the end of a line takes no room.
    bool fits(const QString& line) const
    {
        QStringView shown(line);
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        return m_metrics.horizontalAdvance(shown.toString()) <= m_width;
    }
    // How many leading characters of `text` fit (never half of a surrogate pair).
    qsizetype fittingLength(const QString& text) const
    {
        qsizetype low = 0, high = text.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (fits(text.left(mid)))
                low = mid;
            else
                high = mid - 1;
        }
        if (low > 0 && low < text.size() && text[low - 1].isHighSurrogate())
            --low;
        return low;
    }

private:
    QFontMetricsF m_metrics;
    qreal m_width;
};

// The words on lines, each line as full as it can be; none when a word is wider than a line or
// more than `maxLines` lines are needed.
std::optional<QStringList> wordWrapped(const QStringList& words, const LineFit& fit, int maxLines)
{
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        if (!line.isEmpty() && fit.fits(line + word)) {
            line += word;
            continue;
        }
        if (!line.isEmpty())
            lines << line.trimmed();
        line = word;
        if (!fit.fits(line) || int(lines.size()) >= maxLines)
            return std::nullopt;
    }
    lines << line.trimmed();
    return lines;
}

// `rest` on one line with the end of its stem and its whole extension kept.
QString middleCut(const QString& rest, const QString& extension, const LineFit& fit)
{
    const QString stem = rest.left(rest.size() - extension.size());
    const qreal room = fit.width() - fit.metrics().horizontalAdvance(extension);
    if (room < fit.metrics().horizontalAdvance(kEllipsis))
        return fit.metrics().elidedText(rest, Qt::ElideRight, fit.width());
    return fit.metrics().elidedText(stem, Qt::ElideMiddle, room) + extension;
}

} // namespace

QStringList fileNameLines(const QString& name, const QFont& font, qreal width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    const LineFit fit(font, std::max<qreal>(1, width));
    QString text = name;
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    if (fit.fits(text))
        return {text};

    const QString extension = extensionOf(text);
    const QString stem = text.left(text.size() - extension.size());
    // Between words, the extension staying with the word before it; then before the extension.
    if (const auto lines = wordWrapped(wordsOf(text), fit, maxLines))
        return *lines;
    if (!extension.isEmpty()) {
        if (const auto lines = wordWrapped(wordsOf(stem) << extension, fit, maxLines))
            return *lines;
    }

    // The lines before the last take what they can of the stem, ending after a word where one
    // ends on the line; the last line keeps the end of the name.
    QStringList lines;
    qsizetype at = 0;
    while (int(lines.size()) < maxLines - 1 && at < stem.size()) {
        const QString left = stem.mid(at);
        qsizetype take = fit.fittingLength(left);
        if (take == 0)
            break;
        if (take < left.size()) {
            for (qsizetype i = take; i > 0; --i) {
                if (endsAWord(left[i - 1])) {
                    take = i;
                    break;
                }
            }
        }
        lines << left.left(take).trimmed();
        at += take;
        while (at < stem.size() && stem[at].isSpace())
            ++at;
    }
    const QString rest = text.mid(at);
    lines << (fit.fits(rest) ? rest.trimmed() : middleCut(rest, extension, fit));
    return lines;
}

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
