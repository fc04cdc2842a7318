// A PDF drawn page by page with libharu: version 1.4, an empty document information dictionary,
// JPEG images embedded as the very bytes given (DCTDecode), and text in the standard fonts
// Helvetica and Helvetica-Bold (not embedded). Text those fonts cannot show (outside Latin-1) is
// set in embedded TrueType fonts, each character in the first that has it: the bundled Roboto,
// else the CJK fallback font; each carries a ToUnicode map of the characters it shows, so readers
// get the text back. Coordinates are points from the page's top-left corner.
// Blocks and holds no shared state: use one document per worker thread. Every libharu error
// surfaces as core::AppException naming what was being drawn.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv::core::pdf {

enum class Weight { normal, bold };

// How a text is set: all of it in a standard font when that shows every character, else each
// character in the first embedded font that has it.
struct TextFont {
    bool standard = true;
    Weight weight = Weight::normal;
    // Above and below the baseline, per unit of font size.
    double ascent = 0;
    double descent = 0;

    double lineHeight(double size) const { return (ascent + descent) * size; }
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Starts a new page of that size; what follows draws on it.
    void addPage(const QSizeF& size);
    void fillRect(const QRectF& box, const QColor& colour);
    void fillRoundedRect(const QRectF& box, double radius, const QColor& colour);
    // Fills `box` with colours blended from `startColour` at `start` to `endColour` at `end`,
    // constant along lines across that axis.
    void fillLinearGradient(const QRectF& box, QPointF start, const QColor& startColour, QPointF end,
                            const QColor& endColour);
    // Shows the JPEG stretched to `target`, cut off outside `clip`. The bytes go into the file
    // unchanged.
    void drawJpeg(const QByteArray& jpeg, const QRectF& target, const QRectF& clip);

    TextFont font(const QString& text, Weight weight);
    double textWidth(const TextFont& font, double size, const QString& text);
    // The text as lines of at most `width`, broken where lines may break; a piece wider than a
    // line on its own is broken between characters.
    QStringList wrap(const TextFont& font, double size, const QString& text, double width);
    void drawText(const TextFont& font, double size, const QColor& colour, QPointF baselineStart, const QString& text);

    QByteArray save();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace kv::core::pdf
