/*
 * Draws a whole album PDF into memory with one QPainter on a QPdfWriter: a cover, then a page for
 * each album page in ascending order. Page JPEGs are decoded and painted as pixels, and a page
 * without a usable image becomes an error page that still takes its number. Cover and error texts
 * share one centred column layout. The writer runs at 72 dots per inch, so a layout unit is one
 * point. A page's size must be set before that page is started.
 */
#include "former_pdf_writer.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace kv::bench {
namespace {

using core::PdfGenerationService;

constexpr double kCoverTextMargin = 32;

QFont pdfFont(double size, bool bold = false)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
}

struct TextLine {
    QString text;
    QFont font;
    QColor colour;
    double gapBefore = 0;
};

// Measures all lines first, then paints them as one vertically centred block. In an area 400 high,
// lines of 30 and 20 with a gap of 16 make 66, so painting starts 167 below the top.
void drawColumn(QPainter& painter, const QRectF& area, const QList<TextLine>& lines)
{
    const double width = area.width() - 2 * kCoverTextMargin;
    QList<QRectF> boxes;
    double height = 0;
    for (const TextLine& line : lines) {
        // Measuring against the painter's device gives sizes at the PDF's resolution rather than
        // the screen's.
        const QFontMetricsF metrics(line.font, painter.device());
        // The huge height leaves wrapping limited by width alone. Painting below must use the same
        // width and flags, or the text could wrap differently from its measured box.
        const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, line.text);
        boxes.append(box);
        height += line.gapBefore + box.height();
    }
    double y = area.top() + (area.height() - height) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        y += lines[i].gapBefore;
        painter.setFont(lines[i].font);
        painter.setPen(lines[i].colour);
        painter.drawText(QRectF(area.left() + kCoverTextMargin, y, width, boxes[i].height()),
                         Qt::AlignHCenter | Qt::TextWordWrap, lines[i].text);
        y += boxes[i].height();
    }
}

void drawCover(QPainter& painter, const core::AlbumPdfContent& album, const QDateTime& generatedAt)
{
    const QRectF page(0, 0, PdfGenerationService::kPageWidth, PdfGenerationService::kCoverHeight);
    QLinearGradient gradient(page.topLeft(), page.bottomRight());
    gradient.setColorAt(0, QColor(0x0D, 0x47, 0xA1));
    gradient.setColorAt(1, QColor(0x19, 0x76, 0xD2));
    painter.fillRect(page, gradient);
    const QColor white(Qt::white);
    QList<TextLine> lines{{album.name, pdfFont(24, true), white, 0}};
    // Keeps the gap before the page count right with or without a description: 16 before the
    // description and 24 after it, or 16 + 24 = 40 when there is none.
    double nextGap = 16;
    if (album.description && !album.description->isEmpty()) {
        lines.append({*album.description, pdfFont(14), white, nextGap});
        nextGap = 0;
    }
    lines.append({QStringLiteral("Digital Album - %1 Pages").arg(album.pages.size()), pdfFont(16), white, nextGap + 24});
    lines.append({QStringLiteral("Generated on ") + PdfGenerationService::formatDate(generatedAt), pdfFont(10), white, 16});
    drawColumn(painter, page, lines);
}

void drawImagePage(QPainter& painter, const core::PdfPageImage& record, int pageNumber, const QSizeF& size)
{
    const QImage image = QImage::fromData(record.jpeg, "JPEG");
    const QRectF page(QPointF(0, 0), size);
    // The larger scale fills the page and the overflow is clipped evenly: a 1200x800 image on a
    // 600x800 page has scales 0.5 and 1, is drawn at 1200x800 and loses 300 on each side.
    const double scale = std::max(size.width() / image.width(), size.height() / image.height());
    const QSizeF drawn(image.width() * scale, image.height() * scale);
    painter.save();
    painter.setClipRect(page);
    painter.drawImage(QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
                      image);
    painter.restore();

    const QFont badgeFont = pdfFont(10, true);
    const QString number = QString::number(pageNumber);
    const QFontMetricsF metrics(badgeFont, painter.device());
    // Leaves 8 points beside the number on both sides and 4 above and below, so the badge widens
    // with more digits while staying 8 from the page's right and bottom edges.
    const QSizeF box(metrics.horizontalAdvance(number) + 16, metrics.height() + 8);
    const QRectF badge(QPointF(size.width() - 8 - box.width(), size.height() - 8 - box.height()), box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x42, 0x42, 0x42));
    painter.drawRoundedRect(badge, 4, 4);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, number);
}

void drawErrorPage(QPainter& painter, int pageNumber)
{
    const QRectF page(0, 0, PdfGenerationService::kPageWidth, PdfGenerationService::kErrorPageHeight);
    painter.fillRect(page, QColor(0xF5, 0xF5, 0xF5));
    drawColumn(painter, page,
               {{QStringLiteral("Page %1 - Image Error").arg(pageNumber), pdfFont(16, true), QColor(0xE5, 0x39, 0x35), 0},
                {QStringLiteral("Failed to load image"), pdfFont(12), QColor(0x75, 0x75, 0x75), 8}});
}

QPageSize pointPageSize(double width, double height)
{
    // ExactMatch keeps Qt from replacing the size with a standard one that is merely close.
    return QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

QByteArray buildFormerAlbumPdf(const core::AlbumPdfContent& album, const QHash<QString, core::PdfPageImage>& images,
                               const QDateTime& generatedAt)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // The cover's size is set before the painter starts, because starting it opens the first
        // page.
        writer.setPageSize(pointPageSize(PdfGenerationService::kPageWidth, PdfGenerationService::kCoverHeight));
        QPainter painter(&writer);
        if (!painter.isActive())
            throw std::runtime_error("The PDF writer could not start");
        painter.setRenderHint(QPainter::Antialiasing);
        drawCover(painter, album, generatedAt);
        QList<core::AlbumPdfPage> sorted = album.pages;
        // Sorts a copy, and pages with equal order keep their given sequence. Printed numbers come
        // from the position: orders 5, 5 and 9 become pages 1, 2 and 3.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const core::AlbumPdfPage& a, const core::AlbumPdfPage& b) { return a.order < b.order; });
        for (qsizetype k = 0; k < sorted.size(); ++k) {
            const auto found = images.constFind(sorted[k].id);
            const int pageNumber = int(k) + 1;
            if (found == images.constEnd() || !found->ok()) {
                writer.setPageSize(pointPageSize(PdfGenerationService::kPageWidth, PdfGenerationService::kErrorPageHeight));
                writer.newPage();
                drawErrorPage(painter, pageNumber);
                continue;
            }
            const QSizeF size(PdfGenerationService::kPageWidth,
                              PdfGenerationService::imagePageHeight(found->width, found->height));
            writer.setPageSize(pointPageSize(size.width(), size.height()));
            writer.newPage();
            drawImagePage(painter, *found, pageNumber, size);
        }
        // Ending the painter completes the PDF, so this must happen before the buffer is read.
        painter.end();
    }
    return buffer.data();
}

} // namespace kv::bench
