// Reads back what the album PDFs hold: each page's size and its texts. Enough of PDF for what
// QPdfWriter writes: fonts named /F<object number>, a ToUnicode map with ranges per font, and one
// Flate-compressed content stream per page, in page order.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace kv::test {

struct PdfPage {
    QSizeF size;
    // The text of each run of text, in drawing order.
    QStringList texts;
};

inline QList<PdfPage> readPdfPages(const QByteArray& pdf)
{
    const QString text = QString::fromLatin1(pdf);
    QHash<int, QString> objects;
    static const QRegularExpression object(QStringLiteral("(\\d+) 0 obj(.*?)endobj"),
                                           QRegularExpression::DotMatchesEverythingOption);
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        objects.insert(m.captured(1).toInt(), m.captured(2));
    }

    // Glyph code to character, per font object.
    QHash<int, QHash<uint, QChar>> glyphs;
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)> <([0-9A-Fa-f]+)> \\[([^\\]]*)\\]"));
    static const QRegularExpression code(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
        const auto font = toUnicode.match(it.value());
        if (!font.hasMatch() || !it.value().contains(QLatin1String("/Type /Font")))
            continue;
        QHash<uint, QChar>& map = glyphs[it.key()];
        for (auto r = range.globalMatch(objects.value(font.captured(1).toInt())); r.hasNext();) {
            const auto m = r.next();
            uint glyph = m.captured(1).toUInt(nullptr, 16);
            for (auto c = code.globalMatch(m.captured(3)); c.hasNext(); ++glyph)
                map.insert(glyph, QChar(char16_t(c.next().captured(1).toUInt(nullptr, 16))));
        }
    }

    QList<PdfPage> pages;
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
    for (auto it = mediaBox.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
    }

    static const QRegularExpression stream(QStringLiteral("stream\r?\n"));
    static const QRegularExpression token(QStringLiteral("/F(\\d+) [0-9.]+ Tf|<([0-9A-Fa-f]+)> Tj|\\bET\\b"));
    qsizetype page = 0;
    for (auto it = stream.globalMatch(text); it.hasNext() && page < pages.size();) {
        const auto m = it.next();
        const qsizetype end = pdf.indexOf("endstream", m.capturedEnd());
        QByteArray packed = pdf.mid(m.capturedEnd(), end - m.capturedEnd());
        QByteArray sized(4, '\0');
        qToBigEndian<quint32>(quint32(packed.size() * 8 + 4096), sized.data());
        const QString content = QString::fromLatin1(qUncompress(sized + packed));
        if (!content.contains(QLatin1String(" cm\n")))
            continue;
        int font = 0;
        QString run;
        for (auto t = token.globalMatch(content); t.hasNext();) {
            const auto part = t.next();
            if (!part.captured(1).isEmpty()) {
                font = part.captured(1).toInt();
            } else if (!part.captured(2).isEmpty()) {
                const QString codes = part.captured(2);
                for (qsizetype i = 0; i + 4 <= codes.size(); i += 4) {
                    const QChar c = glyphs.value(font).value(codes.mid(i, 4).toUInt(nullptr, 16), QLatin1Char('?'));
                    run += c.isSpace() ? QLatin1Char(' ') : c;
                }
            } else if (!run.isEmpty()) {
                pages[page].texts << run;
                run.clear();
            }
        }
        ++page;
    }
    return pages;
}

} // namespace kv::test
