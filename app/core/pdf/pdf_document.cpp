/*
 * Builds a PDF in memory with libharu, taking coordinates that run down from the top of the page.
 * The shared State holds the handles, the font caches and the first error libharu reports, which
 * check and checked turn into an AppException. addPage has to come before drawing. For text, font
 * picks the standard or embedded family, and runs cuts and encodes the text for measuring,
 * wrapping and drawing. drawText also notes the characters shown, from which save writes the
 * fonts' text maps before it serialises the document.
 */
#include "core/pdf/pdf_document.h"

#include "core/errors/app_exception.h"
#include "core/pdf/to_unicode_map.h"
#include "core/utils/temporary_folders.h"

#include <QFile>
#include <QHash>
#include <QRawFont>
#include <QDir>
#include <QTextBoundaryFinder>

#include <hpdf.h>
#include <hpdf_doc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace kv::core::pdf {
namespace {

// Enough steps that neighbouring bands differ by less than one level of 8-bit colour.
constexpr int kGradientBands = 256;
// Bezier handles of a quarter circle.
constexpr double kArcHandle = 0.5522847498;
// The size Qt reads fonts at; its metrics divided by it are per unit of font size.
constexpr double kRawFontSize = 1000;
// Outline width of an emboldened face, per unit of font size.
constexpr double kEmboldenWidth = 0.03;

// The embedded fonts for text the standard fonts cannot show, tried in turn.
struct FallbackFont {
    // A file, or a resource written out to one (libharu reads fonts from files only).
    QString path;
    // Set where the same file serves normal and bold text; drawText then thickens the glyphs with
    // an outline.
    bool emboldened = false;
};

// The order is the order of preference: runs takes the first font that has the character. The
// arrays are static, so the returned reference stays valid.
const std::array<FallbackFont, 2>& fallbacks(Weight weight)
{
    static const std::array<FallbackFont, 2> normal{{{QStringLiteral(":/fonts/Roboto-Regular.ttf"), false},
                                                     {QStringLiteral(KV_PDF_CJK_FONT), false}}};
    static const std::array<FallbackFont, 2> bold{{{QStringLiteral(":/fonts/Roboto-Bold.ttf"), false},
                                                   {QStringLiteral(KV_PDF_CJK_FONT), true}}};
    return weight == Weight::bold ? bold : normal;
}

// What Helvetica shows through WinAnsiEncoding, which agrees with Latin-1 there.
bool standardFontShows(const QString& text)
{
    // "é" (0xE9) passes and "€" (0x20AC) does not. Line breaks and tabs fail too, so text holding
    // them gets the embedded fonts. Empty text passes.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
    });
}

QString withoutControlCharacters(QString text)
{
    // The swap is one for one, so "a\tb" becomes "a b" and the length stays the same.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QString trimmedEnd(const QString& text)
{
    // Only the end is trimmed; leading spaces are kept as indentation.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QList<QString> boundaryPieces(QTextBoundaryFinder::BoundaryType type, const QString& text)
{
    QList<QString> pieces;
    QTextBoundaryFinder finder(type, text);
    qsizetype start = 0;
    // The finder starts at 0, so its first step gives the end of the first piece. Joined together,
    // the pieces give the text again: "ab cd" cut at line boundaries is "ab " and "cd". Empty text
    // gives no pieces.
    while (finder.toNextBoundary() != -1) {
        pieces.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return pieces;
}

} // namespace

// Pages, fonts and images belong to the libharu document and are released with it, so the handles
// here are held without being freed one by one.
struct Document::State {
    HPDF_Doc pdf = nullptr;
    HPDF_Page page = nullptr;
    double pageHeight = 0;
    // The first error stays here once set, so later checks keep throwing; save clears it in one
    // expected case.
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS errorDetail = 0;
    // Fonts by the resource or file they came from.
    QHash<QString, const char*> loadedFonts;
    // Keyed by source, so a file listed for both weights gives one font and one set of shown
    // characters.
    QHash<QString, HPDF_Font> unicodeFonts;
    // Of each embedded font, the codes it has shown and their characters.
    std::map<HPDF_Font, std::map<char16_t, char32_t>> shownCharacters;
    QHash<QString, QRawFont> coverage;
    bool utf8Enabled = false;
    std::optional<TemporaryFolder> fontFolder;

    // `self` is the State address given to HPDF_New, so State must not move while the document
    // lives. The error is only stored, because an exception must not travel through libharu's C
    // code.
    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void* self)
    {
        // libharu goes on after reporting; the first error is the one that explains it.
        auto* state = static_cast<State*>(self);
        if (state->error == HPDF_OK) {
            state->error = error;
            state->errorDetail = detail;
        }
    }

    // `what` completes the phrase "failed while ...". The code is shown in hexadecimal with at
    // least four digits, the detail in decimal.
    void check(const char* what)
    {
        if (error == HPDF_OK)
            return;
        throw AppException(QStringLiteral("The PDF writer failed while %1 (libharu error 0x%2, detail %3)")
                               .arg(QLatin1String(what))
                               .arg(uint(error), 4, 16, QLatin1Char('0'))
                               .arg(uint(errorDetail)));
    }

    template <typename Handle>
    Handle checked(Handle handle, const char* what)
    {
        // The libharu call ran while the argument was evaluated, so its error is already stored.
        // Checking that first gives the message with the code; a null handle without a reported
        // error gets the plainer one.
        check(what);
        if (!handle)
            throw AppException(QStringLiteral("The PDF writer failed while %1").arg(QLatin1String(what)));
        return handle;
    }

    HPDF_Page currentPage(const char* what)
    {
        if (!page)
            throw AppException(QStringLiteral("The PDF writer failed while %1: no page").arg(QLatin1String(what)));
        return page;
    }

    // PDF measures up from the bottom edge: on a page 842 high, a top distance of 100 becomes 742.
    HPDF_REAL y(double top) const { return HPDF_REAL(pageHeight - top); }

    void setFill(const QColor& colour)
    {
        // Only red, green and blue are passed on; the colour's alpha has no effect.
        HPDF_Page_SetRGBFill(page, HPDF_REAL(colour.redF()), HPDF_REAL(colour.greenF()), HPDF_REAL(colour.blueF()));
    }

    void addRoundedRectPath(const QRectF& box, double radius)
    {
        // The radius is held to half the shorter side so that opposite corners cannot overlap: a
        // 100 by 40 box with radius 30 gets 20.
        const double r = std::min({radius, box.width() / 2, box.height() / 2});
        const double k = r * kArcHandle;
        const auto move = [this](double x, double top) { HPDF_Page_MoveTo(page, HPDF_REAL(x), y(top)); };
        const auto line = [this](double x, double top) { HPDF_Page_LineTo(page, HPDF_REAL(x), y(top)); };
        const auto curve = [this](double x1, double t1, double x2, double t2, double x3, double t3) {
            HPDF_Page_CurveTo(page, HPDF_REAL(x1), y(t1), HPDF_REAL(x2), y(t2), HPDF_REAL(x3), y(t3));
        };
        const double l = box.left(), t = box.top(), rt = box.right(), b = box.bottom();
        // The outline runs clockwise from the top left corner's end, alternating edges and quarter
        // circles. It is only built here; the caller must paint it.
        move(l + r, t);
        line(rt - r, t);
        curve(rt - r + k, t, rt, t + r - k, rt, t + r);
        line(rt, b - r);
        curve(rt, b - r + k, rt - r + k, b, rt - r, b);
        line(l + r, b);
        curve(l + r - k, b, l, b - r + k, l, b - r);
        line(l, t + r);
        curve(l, t + r - k, l + r - k, t, l + r, t);
        HPDF_Page_ClosePath(page);
    }

    void clipTo(const QRectF& box)
    {
        HPDF_Page_Rectangle(page, HPDF_REAL(box.left()), y(box.bottom()), HPDF_REAL(box.width()), HPDF_REAL(box.height()));
        // Clip only marks the path, and the clip takes effect when the path is ended, here without
        // painting it. A clip can shrink but not grow, so callers wrap this in GSave and GRestore.
        HPDF_Page_Clip(page);
        HPDF_Page_EndPath(page);
    }

    // The file of a resource font, written into the PDF's font folder (made on first use).
    QString writtenOut(const QString& resource)
    {
        // One message serves both failures, that of making the folder and that of copying the
        // font.
        const QString failure = QStringLiteral("Cannot write the font ") + resource + QStringLiteral(" for the PDF");
        if (!fontFolder) {
            try {
                fontFolder.emplace(QDir::tempPath(), TemporaryFolderKind::pdfFonts);
            } catch (const std::runtime_error&) {
                throw AppException(failure);
            }
        }
        // The last part of the resource path becomes the file name: ":/fonts/Roboto-Bold.ttf" is
        // written as "Roboto-Bold.ttf".
        const QString path = fontFolder->filePath(resource.section(QLatin1Char('/'), -1));
        // QFile::copy does not overwrite, so a file of that name has to go first.
        QFile::remove(path);
        if (!QFile::copy(resource, path))
            throw AppException(failure);
        return path;
    }

    // The libharu name of the font in `source`, loaded on first use.
    const char* loadFont(const QString& source)
    {
        if (const auto found = loadedFonts.constFind(source); found != loadedFonts.constEnd())
            return *found;
        // A leading colon marks a Qt resource, which libharu cannot open; other sources are used
        // as file paths directly.
        const QString path = source.startsWith(QLatin1Char(':')) ? writtenOut(source) : source;
        // Of a font collection, the first face.
        const QByteArray file = QFile::encodeName(path);
        // HPDF_TRUE embeds the font, so a reader can show the text without having it installed.
        const char* name = checked(path.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive)
                                       ? HPDF_LoadTTFontFromFile2(pdf, file.constData(), 0, HPDF_TRUE)
                                       : HPDF_LoadTTFontFromFile(pdf, file.constData(), HPDF_TRUE),
                                   "loading a font");
        loadedFonts.insert(source, name);
        return name;
    }

    // Read with Qt: libharu's own glyph look-up answers even for characters a font lacks.
    const QRawFont& rawFont(const QString& source)
    {
        // A file that cannot be read is cached as an invalid font, so covers answers false for it
        // without trying again. The returned reference lasts only until another font is inserted,
        // so use it at once.
        auto found = coverage.find(source);
        if (found == coverage.end()) {
            QFile file(source);
            found = coverage.insert(source, QRawFont(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                                                     kRawFontSize));
        }
        return *found;
    }

    bool covers(const QString& source, char32_t character)
    {
        const QRawFont& font = rawFont(source);
        return font.isValid() && font.supportsCharacter(character);
    }

    HPDF_Font unicodeFont(const QString& source)
    {
        // The reference into the hash stays valid during loading, because loadFont adds to
        // loadedFonts and not to this hash.
        HPDF_Font& font = unicodeFonts[source];
        if (!font) {
            if (!utf8Enabled) {
                // libharu knows the "UTF-8" encoding only after this call, so it must precede
                // HPDF_GetFont; once for the document is enough.
                HPDF_UseUTFEncodings(pdf);
                check("setting up UTF-8 text");
                utf8Enabled = true;
            }
            font = checked(HPDF_GetFont(pdf, loadFont(source), "UTF-8"), "setting up a font");
        }
        return font;
    }

    HPDF_Font standardFont(Weight weight)
    {
        return checked(HPDF_GetFont(pdf, weight == Weight::bold ? "Helvetica-Bold" : "Helvetica", "WinAnsiEncoding"),
                       "setting up a font");
    }

    // A stretch of text in one font. The bytes are Latin-1 for a standard font and UTF-8 for an
    // embedded one, so they are only meaningful together with `font`.
    struct Run {
        HPDF_Font font = nullptr;
        bool emboldened = false;
        QByteArray bytes;
    };

    // The text cut where its font changes, each piece encoded for its font. A character no font
    // has stays in the first embedded font, which shows its missing-glyph shape.
    QList<Run> runs(const TextFont& font, const QString& text)
    {
        // This relies on `font` having been chosen for text with these characters, since toLatin1
        // cannot represent anything beyond Latin-1.
        if (font.standard)
            return {{standardFont(font.weight), false, text.toLatin1()}};
        const auto& candidates = fallbacks(font.weight);
        QList<Run> runs;
        QString piece;
        std::optional<std::size_t> current;
        // `current` is set before a character joins the piece, so it has a value whenever the
        // piece is not empty.
        const auto finish = [&] {
            if (!piece.isEmpty())
                runs.append({unicodeFont(candidates[*current].path), candidates[*current].emboldened, piece.toUtf8()});
            piece.clear();
        };
        // Whole code points are walked, so a surrogate pair is not split between two fonts.
        for (const char32_t c : text.toUcs4()) {
            std::size_t chosen = 0;
            // A space stays with the font before it, which saves needless font changes. If the
            // first font has only letters and the second only "中", "a 中 b" gives the runs "a ", "中
            // " and "b". A leading space is looked up like other characters.
            if (QChar::isSpace(c) && current) {
                chosen = *current;
            } else {
                for (std::size_t i = 0; i < candidates.size(); ++i) {
                    if (covers(candidates[i].path, c)) {
                        chosen = i;
                        break;
                    }
                }
            }
            // The finished piece must be closed before `current` changes, as finish takes the font
            // from it.
            if (current && chosen != *current)
                finish();
            current = chosen;
            piece += QString::fromUcs4(&c, 1);
        }
        finish();
        return runs;
    }

    // libharu's UTF-8 text in an embedded font has each character's UTF-16 unit as its two-byte
    // code; characters beyond the BMP have none and are left out.
    void noteShown(const Run& run)
    {
        // Characters gather over the whole document, and a code already noted is left alone. Only
        // drawText calls this, so text that was merely measured adds nothing.
        std::map<char16_t, char32_t>& shown = shownCharacters[run.font];
        for (const char32_t c : QString::fromUtf8(run.bytes).toUcs4())
            if (c <= 0xFFFF)
                shown.emplace(char16_t(c), c);
    }

    // libharu gives each embedded font its encoding CMap as the ToUnicode map, which readers
    // refuse: the map is rewritten with the codes the font has shown.
    void writeToUnicodeMaps()
    {
        for (const HPDF_Font font : std::as_const(unicodeFonts)) {
            auto map = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT));
            checked(map, "writing a font's text map");
            // Entries of an encoding CMap that a ToUnicode stream does not have.
            for (const char* key : {"Type", "CMapName", "CIDSystemInfo", "WMode", "UseCMap"})
                HPDF_Dict_RemoveElement(map, key);
            // A font that was measured but not drawn has no entry yet; the lookup then makes an
            // empty one.
            const QByteArray text = toUnicodeMap(shownCharacters[font]);
            // The old contents are dropped first, since writing to the stream appends to what it
            // holds.
            HPDF_MemStream_FreeData(map->stream);
            HPDF_Stream_Write(map->stream, reinterpret_cast<const HPDF_BYTE*>(text.constData()), HPDF_UINT(text.size()));
            map->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
            check("writing a font's text map");
        }
    }

    // Lines of embedded fonts are laid out by the first of them, which is always at hand.
    TextFont describe(bool standard, Weight weight)
    {
        // Ascent and descent are given per unit of font size, so callers multiply them by the size
        // they draw at.
        TextFont described{.standard = standard, .weight = weight, .ascent = 0, .descent = 0};
        if (standard) {
            HPDF_Font font = standardFont(weight);
            described.ascent = HPDF_Font_GetAscent(font) / 1000.0;
            // libharu gives the descent as a negative number; the sign is turned to match Qt's
            // positive one, so -207 becomes 0.207.
            described.descent = -HPDF_Font_GetDescent(font) / 1000.0;
            check("reading a font");
        } else {
            const QRawFont& font = rawFont(fallbacks(weight).front().path);
            described.ascent = font.ascent() / kRawFontSize;
            described.descent = font.descent() / kRawFontSize;
        }
        return described;
    }
};

Document::Document() : d(std::make_unique<State>())
{
    // State is on the heap, so the address registered with the error handler stays good if the
    // Document object's pointer to it is moved.
    d->pdf = HPDF_New(&State::onError, d.get());
    if (!d->pdf)
        throw AppException(QStringLiteral("The PDF writer could not start"));
    // Page contents and metadata are compressed. Images are left out, as JPEG data is compressed
    // already.
    HPDF_SetCompressionMode(d->pdf, HPDF_COMP_TEXT | HPDF_COMP_METADATA);
    // The document says nothing about its making: no producer, no dates.
    HPDF_Dict_RemoveElement(d->pdf->info, "Producer");
    d->check("starting the document");
}

Document::~Document()
{
    // This also releases the pages, fonts and images that State points to.
    if (d->pdf)
        HPDF_Free(d->pdf);
}

void Document::addPage(const QSizeF& size)
{
    // The new page becomes the target of later drawing, and no method returns to an earlier one.
    d->page = d->checked(HPDF_AddPage(d->pdf), "adding a page");
    HPDF_Page_SetWidth(d->page, HPDF_REAL(size.width()));
    HPDF_Page_SetHeight(d->page, HPDF_REAL(size.height()));
    // Kept in step with the page, because y turns coordinates over with it.
    d->pageHeight = size.height();
    d->check("sizing a page");
}

void Document::fillRect(const QRectF& box, const QColor& colour)
{
    HPDF_Page page = d->currentPage("filling a box");
    d->setFill(colour);
    // A PDF rectangle starts at its lower left corner, hence the bottom edge: on a page 842 high,
    // a box from 100 to 150 starts at 692.
    HPDF_Page_Rectangle(page, HPDF_REAL(box.left()), d->y(box.bottom()), HPDF_REAL(box.width()), HPDF_REAL(box.height()));
    HPDF_Page_Fill(page);
    d->check("filling a box");
}

void Document::fillRoundedRect(const QRectF& box, double radius, const QColor& colour)
{
    d->currentPage("filling a rounded box");
    d->setFill(colour);
    // The colour is set before the path is begun, because PDF does not allow colour changes
    // between building a path and painting it.
    d->addRoundedRectPath(box, radius);
    HPDF_Page_Fill(d->page);
    d->check("filling a rounded box");
}

void Document::fillLinearGradient(const QRectF& box, QPointF start, const QColor& startColour, QPointF end,
                                  const QColor& endColour)
{
    // libharu draws no shadings: bands across the axis, each painted from its
    // own start to beyond the box so that no seam shows between neighbours.
    HPDF_Page page = d->currentPage("filling a gradient");
    const QPointF axis = end - start;
    const double length = std::hypot(axis.x(), axis.y());
    // With start and end in one place there is no direction to divide by, so the box gets the end
    // colour.
    if (length == 0) {
        fillRect(box, endColour);
        return;
    }
    // A unit vector at right angles to the axis, along which the bands extend.
    const QPointF across(-axis.y() / length, axis.x() / length);
    // Twice the box's diagonal plus the distance from the start to the box's centre, so a band
    // passes the box on both sides wherever the start lies.
    const double reach = 2 * (std::hypot(box.width(), box.height()) + std::hypot(start.x() - box.center().x(),
                                                                                 start.y() - box.center().y()));
    // The same reach in axis lengths, counted from the start: an axis of 100 and a reach of 300
    // give 4, so bands end 400 from the start.
    const double beyond = 1 + reach / length;
    // The saved state is restored after the last band, which ends the clip that keeps the
    // oversized bands inside the box.
    HPDF_Page_GSave(page);
    d->clipTo(box);
    for (int band = 0; band < kGradientBands; ++band) {
        // The first band begins far behind the start, so the area before the axis gets its colour.
        // Later bands paint over the earlier ones, which leaves the last colour beyond the end;
        // the loop order therefore matters.
        const double from = band == 0 ? -beyond : double(band) / kGradientBands;
        // The colour is taken at the band's middle: about 0.002 for the first band and 0.998 for
        // the last.
        const double t = (band + 0.5) / kGradientBands;
        d->setFill(QColor::fromRgbF(float(startColour.redF() + t * (endColour.redF() - startColour.redF())),
                                    float(startColour.greenF() + t * (endColour.greenF() - startColour.greenF())),
                                    float(startColour.blueF() + t * (endColour.blueF() - startColour.blueF()))));
        const QPointF near = start + from * axis;
        const QPointF far = start + beyond * axis;
        // The corners go round the band in order; swapping two neighbours would make the shape
        // cross itself.
        const QPointF corners[] = {near - reach * across, near + reach * across, far + reach * across,
                                   far - reach * across};
        HPDF_Page_MoveTo(page, HPDF_REAL(corners[0].x()), d->y(corners[0].y()));
        for (int i = 1; i < 4; ++i)
            HPDF_Page_LineTo(page, HPDF_REAL(corners[i].x()), d->y(corners[i].y()));
        HPDF_Page_ClosePath(page);
        HPDF_Page_Fill(page);
    }
    HPDF_Page_GRestore(page);
    d->check("filling a gradient");
}

void Document::drawJpeg(const QByteArray& jpeg, const QRectF& target, const QRectF& clip)
{
    HPDF_Page page = d->currentPage("placing an image");
    // Each call loads the data as a new image, even when the same bytes were placed before.
    HPDF_Image image = d->checked(HPDF_LoadJpegImageFromMem(d->pdf, reinterpret_cast<const HPDF_BYTE*>(jpeg.constData()),
                                                            HPDF_UINT(jpeg.size())),
                                  "reading a page image");
    HPDF_Page_GSave(page);
    // The image is scaled to `target` but shows only inside `clip`, so a target larger than the
    // clip crops the picture.
    d->clipTo(clip);
    HPDF_Page_DrawImage(page, image, HPDF_REAL(target.left()), d->y(target.bottom()), HPDF_REAL(target.width()),
                        HPDF_REAL(target.height()));
    HPDF_Page_GRestore(page);
    d->check("placing an image");
}

TextFont Document::font(const QString& text, Weight weight)
{
    // One character outside the standard set moves the whole text to the embedded fonts, so its
    // lines share one ascent and descent.
    return d->describe(standardFontShows(text), weight);
}

double Document::textWidth(const TextFont& font, double size, const QString& text)
{
    double width = 0;
    for (const State::Run& run : d->runs(font, text)) {
        width += HPDF_Font_TextWidth(run.font, reinterpret_cast<const HPDF_BYTE*>(run.bytes.constData()),
                                     HPDF_UINT(run.bytes.size()))
                     .width;
        d->check("measuring text");
    }
    // libharu measures in thousandths of the font size: 500 at size 12 is 6. The sum runs over the
    // pieces, since their fonts may differ.
    return width * size / 1000.0;
}

QStringList Document::wrap(const TextFont& font, double size, const QString& text, double width)
{
    // Spaces at the end do not count against the width, as they are trimmed when the line is
    // stored.
    const auto fits = [&](const QString& line) { return textWidth(font, size, trimmedEnd(line)) <= width; };
    QStringList lines;
    // An empty paragraph still gives a line, so "a\n\nb" gives three and empty text gives one.
    // Control characters are replaced only after this split, or the line breaks would be lost.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& piece : boundaryPieces(QTextBoundaryFinder::Line, withoutControlCharacters(paragraph))) {
            if (fits(line + piece)) {
                line += piece;
                continue;
            }
            if (!line.isEmpty())
                lines.append(trimmedEnd(line));
            line.clear();
            // The piece that did not fit starts a new line and is broken only if it is too wide by
            // itself. With room for three equal letters, "ab cdefg" gives "ab", "cde" and "fg".
            // Cutting by graphemes keeps a letter with its accents.
            for (const QString& character : boundaryPieces(QTextBoundaryFinder::Grapheme, piece)) {
                // A line takes at least one character even if that is too wide, so no empty line
                // is made and the text always moves on.
                if (!line.isEmpty() && !fits(line + character)) {
                    lines.append(trimmedEnd(line));
                    line.clear();
                }
                line += character;
            }
        }
        lines.append(trimmedEnd(line));
    }
    return lines;
}

void Document::drawText(const TextFont& font, double size, const QColor& colour, QPointF baselineStart,
                        const QString& text)
{
    HPDF_Page page = d->currentPage("setting text");
    if (text.isEmpty())
        return;
    // The runs are made before the page is touched, so a font that fails to load leaves no
    // half-open text block behind.
    const QList<State::Run> runs = d->runs(font, text);
    HPDF_Page_GSave(page);
    if (std::any_of(runs.begin(), runs.end(), [](const State::Run& run) { return run.emboldened; })) {
        // Emboldened runs are outlined in the text's own colour.
        HPDF_Page_SetRGBStroke(page, HPDF_REAL(colour.redF()), HPDF_REAL(colour.greenF()), HPDF_REAL(colour.blueF()));
        // The outline grows with the text: size 20 gives a width of 0.6.
        HPDF_Page_SetLineWidth(page, HPDF_REAL(size * kEmboldenWidth));
    }
    HPDF_Page_BeginText(page);
    d->setFill(colour);
    // The position is set once; showing a run moves the pen to its end, where the next run begins.
    HPDF_Page_MoveTextPos(page, HPDF_REAL(baselineStart.x()), d->y(baselineStart.y()));
    // Text starts out filled only, and GRestore below brings that back, so an outline mode left by
    // the last run does not reach the next call.
    bool outlined = false;
    for (const State::Run& run : runs) {
        // Only embedded fonts have their text maps rewritten in save, so standard ones need no
        // record.
        if (!font.standard)
            d->noteShown(run);
        HPDF_Page_SetFontAndSize(page, run.font, HPDF_REAL(size));
        if (run.emboldened != outlined) {
            HPDF_Page_SetTextRenderingMode(page, run.emboldened ? HPDF_FILL_THEN_STROKE : HPDF_FILL);
            outlined = run.emboldened;
        }
        // This call reads up to a terminating zero, which QByteArray keeps after its bytes.
        HPDF_Page_ShowText(page, run.bytes.constData());
    }
    HPDF_Page_EndText(page);
    HPDF_Page_GRestore(page);
    d->check("setting text");
}

QByteArray Document::save()
{
    // libharu names the lowest version its features need; these files are 1.4 whatever they hold.
    d->pdf->pdf_version = HPDF_VER_14;
    // The maps depend on the characters drawn so far and must be in place before the document is
    // written to the stream.
    d->writeToUnicodeMaps();
    HPDF_SaveToStream(d->pdf);
    d->check("saving the document");
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(d->pdf)), Qt::Uninitialized);
    // Goes in as the room in the buffer and comes back as the number of bytes read.
    HPDF_UINT32 read = HPDF_UINT32(bytes.size());
    const HPDF_STATUS status = HPDF_ReadFromStream(d->pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &read);
    // Reading the stream to its very end reports its end as an error.
    if (status == HPDF_STREAM_EOF && read == HPDF_UINT32(bytes.size())) {
        // Both copies of the error are cleared, libharu's and ours, or the check below would throw
        // for a complete read. A short read is not excused.
        HPDF_ResetError(d->pdf);
        d->error = HPDF_OK;
    }
    d->check("saving the document");
    bytes.truncate(read);
    return bytes;
}

} // namespace kv::core::pdf
