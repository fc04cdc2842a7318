/*
 * Builds a PDF from an album's pages, uploads it and returns its download URL. generate() makes a
 * run folder, loads the page images in small batches, draws the PDF on a worker and passes the
 * file to the upload. Each image goes through a storage URL check, a streamed download to a
 * temporary file, then decoding, scaling and JPEG encoding. The result is a record with either the
 * picture or an error text, so a bad image costs one page, whereas an error in drawing, writing or
 * uploading ends the run with an AppException.
 */
#include "core/services/pdf_generation_service.h"

#include "core/cloud/storage.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/logging/log_categories.h"
#include "core/pdf/pdf_document.h"
#include "core/services/image_upload_service.h"
#include "core/utils/date_time.h"
#include "core/utils/logged_urls.h"
#include "core/utils/temporary_items.h"
#include "core/utils/unique_stamp.h"
#include "core/utils/worker.h"
#include "kavisto/channels/error_codes.h"

#include <QCoroFuture>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>

namespace kv::core {
namespace {

using namespace std::chrono_literals;

// Limits the whole transfer of one image; the timer is not restarted when data arrives.
constexpr auto kDownloadLimit = 30s;
constexpr auto kBatchPause = 100ms;
// A pause follows every second batch, counted from the first.
constexpr qsizetype kPauseEvery = 4;
constexpr double kCoverTextMargin = 32;

// ---- downloads ----

// Only our own storage's download URLs, on its own port, are fetched: nothing else on this
// machine is asked, and nothing leaves it.
QCoro::Task<bool> isStorageDownloadUrl(QString address)
{
    try {
        co_await cloud::Storage::instance().servedRefFromURL(address);
        co_return true;
    } catch (const cloud::StorageException& error) {
        // Only an invalid argument means that the address is not ours. Other storage errors go on
        // to processPage(), which records them as the page's error.
        if (error.code() != error_code::invalidArgument)
            throw;
        co_return false;
    }
}

// Streams the body of `url` into `file`. Blocks on an event loop of its own: worker threads
// only, so the bytes never pass through the UI thread.
void downloadInto(const QUrl& url, QFile& file)
{
    // The reply's signals are delivered on this thread and need a running loop here; this one runs
    // until the reply finishes or is aborted.
    QEventLoop loop;
    QNetworkAccessManager client;
    // Loopback only: never through a proxy.
    client.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    // A redirect is not followed, since only the original address was checked. A 302 reaches the
    // status test below and fails there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply is also a child of the client. Declared after it, the reply is deleted first and
    // leaves the client's children; in the other order it would be deleted twice.
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    QNetworkReply* watched = reply.get();
    QString failure;
    bool timedOut = false;
    qint64 received = 0;
    // abort() makes the reply emit finished(), which quits the loop. The reason is stored and
    // thrown only after that, because an exception must not leave a slot through Qt's event
    // handling.
    const auto stop = [watched, &failure](const QString& why) {
        if (failure.isEmpty())
            failure = why;
        watched->abort();
    };
    QObject::connect(watched, &QNetworkReply::readyRead, watched, [&] {
        const QByteArray chunk = watched->readAll();
        received += chunk.size();
        // Counts the bytes that really arrive, because the announced size may be missing or too
        // small.
        if (received > PdfGenerationService::kMaxDownloadBytes)
            stop(QStringLiteral("Image larger than 50 MiB"));
        else if (file.write(chunk) != chunk.size())
            stop(QStringLiteral("Cannot write the downloaded image: ") + file.errorString());
    });
    // Stops an oversized download early when its size is announced. An unknown size is reported as
    // -1 and passes.
    QObject::connect(watched, &QNetworkReply::downloadProgress, watched, [&](qint64, qint64 total) {
        if (total > PdfGenerationService::kMaxDownloadBytes)
            stop(QStringLiteral("Image larger than 50 MiB"));
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, watched, [&] {
        timedOut = true;
        watched->abort();
    });
    QObject::connect(watched, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(kDownloadLimit);
    // A reply that has already finished sends no second finished(), so entering the loop then
    // would leave nothing to quit it.
    if (!watched->isFinished())
        loop.exec();
    // The timer aborts without storing a reason, so this flag is what tells a timeout from a
    // failed answer.
    if (timedOut)
        throw TimeoutError("Image download timeout");
    if (!failure.isEmpty())
        throw AppException(failure);
    // When no HTTP answer came, the attribute is unset and reads as 0, so a refused connection is
    // reported as HTTP 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw AppException(QStringLiteral("Failed to download image: HTTP ") + QString::number(status));
    // QFile buffers its writes, and the decoder opens the file by name, so the last bytes must be
    // handed over before this returns.
    if (!file.flush())
        throw AppException(QStringLiteral("Cannot write the downloaded image: ") + file.errorString());
}

// The page's image record; a page that fails becomes an error record, never a thrown error.
QCoro::Task<PdfPageImage> processPage(AlbumPdfPage page, QString workFolder)
{
    try {
        if (!co_await isStorageDownloadUrl(page.imageUrl))
            throw AppException(QStringLiteral("Failed to download image: Not a download URL of our storage: ")
                               + urlForLog(page.imageUrl));
        co_return co_await onWorker(
            [url = page.imageUrl, workFolder] { return PdfGenerationService::loadPageImage(url, workFolder); });
    } catch (...) {
        PdfPageImage failed;
        failed.error = errorText(std::current_exception());
        qCWarning(lcPdf).noquote() << "⚠️ Page " + page.id + " becomes an error page: " + failed.error;
        co_return failed;
    }
}

QCoro::Task<QHash<QString, PdfPageImage>> downloadAndProcessImages(QList<AlbumPdfPage> pages, QString workFolder,
                                                                   Sleep pause)
{
    constexpr qsizetype batchSize = PdfGenerationService::kBatchSize;
    QHash<QString, PdfPageImage> images;
    for (qsizetype first = 0; first < pages.size(); first += batchSize) {
        // Both pages of a batch load at once.
        QCoro::Task<PdfPageImage> one = processPage(pages[first], workFolder);
        std::optional<QCoro::Task<PdfPageImage>> two;
        if (first + 1 < pages.size())
            two.emplace(processPage(pages[first + 1], workFolder));
        // Awaiting in turn does not put the downloads in turn: a QCoro task starts when it is
        // called, so a batch takes as long as its slower page. Records are keyed by page id, and a
        // repeated id keeps the later one.
        images.insert(pages[first].id, co_await std::move(one));
        if (two)
            images.insert(pages[first + 1].id, co_await std::move(*two));
        qCDebug(lcPdf).noquote() << "📄 Processed " + QString::number(std::min(first + batchSize, pages.size())) + "/"
                                  + QString::number(pages.size()) + " album pages";
        // With batches of two, first runs 0, 2, 4, 6, so the pause comes after pages 1-2, 5-6 and
        // so on, even when no batch follows.
        if (first % kPauseEvery == 0)
            co_await sleepOn(pause, kBatchPause);
    }
    co_return images;
}

// ---- drawing ----

struct TextLine {
    QString text;
    double size = 0;
    pdf::Weight weight = pdf::Weight::normal;
    QColor colour;
    // The space above it.
    double gapBefore = 0;
};

// Lines centred as one column in `area`, each wrapped at the area's width less the margin.
void drawColumn(pdf::Document& document, const QRectF& area, const QList<TextLine>& lines)
{
    const double width = area.width() - 2 * kCoverTextMargin;
    struct Block {
        pdf::TextFont font;
        QStringList wrapped;
    };
    // All lines are wrapped and measured before one is drawn, because the top of a centred column
    // depends on its full height. Drawing uses the same blocks, so the measured and the drawn rows
    // agree.
    QList<Block> blocks;
    double height = 0;
    for (const TextLine& line : lines) {
        const pdf::TextFont font = document.font(line.text, line.weight);
        blocks.append({font, document.wrap(font, line.size, line.text, width)});
        // The gap counts once per entry and the line height once per wrapped row: an entry that
        // wraps into three rows adds one gap and three line heights.
        height += line.gapBefore + blocks.last().wrapped.size() * font.lineHeight(line.size);
    }
    double y = area.top() + (area.height() - height) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const pdf::TextFont& font = blocks[i].font;
        y += line.gapBefore;
        for (const QString& text : blocks[i].wrapped) {
            const double x = area.left() + kCoverTextMargin + (width - document.textWidth(font, line.size, text)) / 2;
            // y is the top of the row; the text goes one ascent lower, at its baseline.
            document.drawText(font, line.size, line.colour, QPointF(x, y + font.ascent * line.size), text);
            y += font.lineHeight(line.size);
        }
    }
}

void drawCover(pdf::Document& document, const AlbumPdfContent& album, const QDateTime& generatedAt)
{
    const QRectF page(0, 0, PdfGenerationService::kPageWidth, PdfGenerationService::kCoverHeight);
    document.addPage(page.size());
    document.fillLinearGradient(page, page.topLeft(), QColor(0x0D, 0x47, 0xA1), page.bottomRight(), QColor(0x19, 0x76, 0xD2));
    const QColor white(Qt::white);
    QList<TextLine> lines{{album.name, 24, pdf::Weight::bold, white, 0}};
    // The first line after the name takes the gap of 16. Without a description the page count
    // stands 16 + 24 = 40 below the name; with one, the description stands 16 below the name and
    // the count 24 below the description.
    double nextGap = 16;
    if (album.description && !album.description->isEmpty()) {
        lines.append({*album.description, 14, pdf::Weight::normal, white, nextGap});
        nextGap = 0;
    }
    lines.append({QStringLiteral("Digital Album - %1 Pages").arg(album.pages.size()), 16, pdf::Weight::normal, white,
                  nextGap + 24});
    lines.append({QStringLiteral("Generated on ") + PdfGenerationService::formatDate(generatedAt), 10,
                  pdf::Weight::normal, white, 16});
    drawColumn(document, page, lines);
}

void drawImagePage(pdf::Document& document, const PdfPageImage& record, int pageNumber, const QSizeF& size)
{
    document.addPage(size);
    const QRectF page(QPointF(0, 0), size);
    // Cover the page, centred; what overflows is cut off.
    const double scale = std::max(size.width() / record.width, size.height() / record.height);
    // A 1000 × 500 image on a 500 × 400 page gets the scale max(0.5, 0.8) = 0.8, is drawn 800 ×
    // 400 and loses 150 on each side. Beyond rounding, this cropping occurs only where
    // imagePageHeight() had to limit the height.
    const QSizeF drawn(record.width * scale, record.height * scale);
    document.drawJpeg(record.jpeg,
                      QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn),
                      page);

    constexpr double badgeSize = 10;
    const QString number = QString::number(pageNumber);
    const pdf::TextFont font = document.font(number, pdf::Weight::bold);
    const double textWidth = document.textWidth(font, badgeSize, number);
    // The badge grows with its number: 8 of padding at the left and right, 4 above and below. Its
    // right and lower edges stay 8 from the page's, so a longer number extends it to the left.
    const QSizeF box(textWidth + 16, font.lineHeight(badgeSize) + 8);
    const QRectF badge(QPointF(size.width() - 8 - box.width(), size.height() - 8 - box.height()), box);
    document.fillRoundedRect(badge, 4, QColor(0x42, 0x42, 0x42));
    document.drawText(font, badgeSize, Qt::white, QPointF(badge.left() + 8, badge.top() + 4 + font.ascent * badgeSize),
                      number);
}

// Takes the failed page's place and number, so the pages after it keep theirs. The reader sees
// fixed text; the actual reason is only logged, in processPage().
void drawErrorPage(pdf::Document& document, int pageNumber)
{
    const QRectF page(0, 0, PdfGenerationService::kPageWidth, PdfGenerationService::kErrorPageHeight);
    document.addPage(page.size());
    document.fillRect(page, QColor(0xF5, 0xF5, 0xF5));
    drawColumn(document, page,
               {{QStringLiteral("Page %1 - Image Error").arg(pageNumber), 16, pdf::Weight::bold, QColor(0xE5, 0x39, 0x35), 0},
                {QStringLiteral("Failed to load image"), 12, pdf::Weight::normal, QColor(0x75, 0x75, 0x75), 8}});
}

// ---- upload ----

QCoro::Task<QString> uploadPdf(QString localPath, QString albumId, QString projectId)
{
    std::exception_ptr failure;
    try {
        // The stamp in the name keeps a new PDF from replacing an earlier one of the same album.
        const cloud::StorageReference target = cloud::Storage::instance().ref(
            ImageUploadService::albumFolder(projectId, albumId) + QStringLiteral("album_%1.pdf").arg(nextUniqueMillis()));
        cloud::SettableMetadata metadata;
        metadata.contentType = QStringLiteral("application/pdf");
        metadata.customMetadata = {{QStringLiteral("uploadedAt"), DateTime::now().toIsoString()},
                                   {QStringLiteral("type"), QStringLiteral("album_pdf")},
                                   {QStringLiteral("albumId"), albumId}};
        const cloud::TaskSnapshot done = co_await target.putFile(localPath, metadata).result();
        // The task can also end in another state without throwing; that becomes an error here,
        // before a download URL is asked for.
        if (done.state != cloud::TaskState::success)
            throw AppException(QStringLiteral("PDF upload failed with state: ") + cloud::taskStateName(done.state));
        co_return co_await target.getDownloadURL();
    } catch (...) {
        failure = std::current_exception();
    }
    throw AppException(QStringLiteral("Failed to upload PDF: ") + errorText(failure));
}

QCoro::Task<QString> generate(AlbumPdfContent album, QString projectId, Sleep pause)
{
    // Refused before a folder is made or anything is fetched; the later steps would otherwise
    // produce and upload a cover alone.
    if (album.pages.isEmpty())
        throw AppException(QStringLiteral("Album must have at least one page to generate PDF"));
    // Everything this run writes locally lies here and goes with it on every path, or at the
    // program's end when the run never resumes.
    TemporaryItems leftovers;
    const QString runFolder = leftovers.addNewFolder(QDir::tempPath(), TemporaryFolderKind::albumPdf);
    const QHash<QString, PdfPageImage> images = co_await downloadAndProcessImages(album.pages, runFolder, pause);
    const QString localPath =
        QDir(runFolder).filePath(QStringLiteral("album_%1_%2.pdf").arg(album.albumId).arg(nextUniqueMillis()));
    // The time is taken after the downloads, so the cover shows when the PDF was drawn. The worker
    // gets its own copies and does not depend on this coroutine's variables.
    co_await onWorker([album, images, now = QDateTime::currentDateTime(), localPath] {
        PdfGenerationService::writePdf(album, images, now, localPath);
    });
    // The upload is awaited here, not just returned, because leftovers removes the run folder when
    // this coroutine ends and the file must exist until it is sent.
    co_return co_await uploadPdf(localPath, album.albumId, projectId);
}

} // namespace

QCoro::Task<QString> PdfGenerationService::generateAlbumPdf(AlbumPdfContent album, QString projectId, Sleep pause)
{
    std::exception_ptr failure;
    try {
        co_return co_await generate(std::move(album), std::move(projectId), std::move(pause));
    } catch (...) {
        failure = std::current_exception();
    }
    throw AppException(QStringLiteral("Failed to generate PDF: ") + errorText(failure));
}

PdfPageImage PdfGenerationService::loadPageImage(const QString& url, const QString& workFolder)
{
    // The decoders read files: the download goes straight into the run's folder for the time of
    // the decode.
    QTemporaryFile file(workFolder + QStringLiteral("/page-XXXXXX"));
    if (!file.open())
        throw AppException(QStringLiteral("Cannot write the downloaded image: ") + file.errorString());
    try {
        downloadInto(QUrl(url), file);
    } catch (const TimeoutError&) {
        // Passed on unchanged, so a timeout keeps its own type and text instead of getting the
        // prefix below.
        throw;
    } catch (...) {
        throw AppException(QStringLiteral("Failed to download image: ") + errorText(std::current_exception()));
    }
    // The temporary file is deleted when this method returns, so the image is decoded now. The
    // record holds the JPEG bytes, not a path.
    return processImageFile(file.fileName());
}

PdfPageImage PdfGenerationService::processImage(const QByteArray& bytes, const QString& workFolder)
{
    QTemporaryFile file(workFolder + QStringLiteral("/page-XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw AppException(QStringLiteral("Failed to process image: Cannot write the downloaded image: ") + file.errorString());
    return processImageFile(file.fileName());
}

PdfPageImage PdfGenerationService::processImageFile(const QString& path)
{
    try {
        images::ImageHeader header;
        try {
            header = images::readImageHeader(path);
        } catch (const images::UndecodableImage&) {
            // Replaces the decoder's own error with a fixed text; the outer catch then puts its
            // prefix in front of it, as for each other failure here.
            throw AppException(QStringLiteral("Failed to decode image"));
        }
        const QSize original = header.uprightSize();
        const int w = original.width();
        const int h = original.height();
        QSize target = original;
        // Caps the longer side and scales the other in proportion; smaller images keep their size,
        // and a square takes the second branch. With a cap of 1000, 4000 × 3000 becomes 1000 ×
        // 750. For 9000 × 2 the height rounds to 0, and max() raises it to 1, since an image needs
        // at least one row.
        if (w > h && w > kMaxImageSide)
            target = QSize(kMaxImageSide, std::max(1, int(std::lround(double(h) * kMaxImageSide / w))));
        else if (h >= w && h > kMaxImageSide)
            target = QSize(std::max(1, int(std::lround(double(w) * kMaxImageSide / h))), kMaxImageSide);
        const vips::VImage image = images::decodeUpright(header, target, VIPS_KERNEL_LINEAR);
        PdfPageImage record;
        record.jpeg = images::encodeJpeg(image, kImageQuality);
        // Taken from the decoded image rather than from target, because the page height and the
        // drawing scale must fit the JPEG that is embedded.
        record.width = image.width();
        record.height = image.height();
        record.originalWidth = w;
        record.originalHeight = h;
        return record;
    } catch (...) {
        throw AppException(QStringLiteral("Failed to process image: ") + errorText(std::current_exception()));
    }
}

QByteArray PdfGenerationService::buildPdf(const AlbumPdfContent& album, const QHash<QString, PdfPageImage>& images,
                                          const QDateTime& generatedAt)
{
    pdf::Document document;
    drawCover(document, album, generatedAt);
    QList<AlbumPdfPage> sorted = album.pages;
    // A stable sort keeps pages of equal order in their album sequence. The printed number is the
    // position after sorting, not the order value: orders 5, 5 and 9 become pages 1, 2 and 3.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AlbumPdfPage& a, const AlbumPdfPage& b) { return a.order < b.order; });
    for (qsizetype k = 0; k < sorted.size(); ++k) {
        const auto found = images.constFind(sorted[k].id);
        const int pageNumber = int(k) + 1;
        // A page without a record is treated like a failed one, so the PDF has one page for each
        // album page after the cover and matches the count printed there.
        if (found == images.constEnd() || !found->ok())
            drawErrorPage(document, pageNumber);
        else
            drawImagePage(document, *found, pageNumber, QSizeF(kPageWidth, imagePageHeight(found->width, found->height)));
    }
    return document.save();
}

void PdfGenerationService::writePdf(const AlbumPdfContent& album, const QHash<QString, PdfPageImage>& images,
                                   const QDateTime& generatedAt, const QString& path)
{
    // The PDF is complete in memory before the file is created, so an error in drawing leaves no
    // partial file.
    QByteArray pdf;
    try {
        pdf = buildPdf(album, images, generatedAt);
    } catch (...) {
        throw AppException(QStringLiteral("Isolate PDF generation failed: ") + errorText(std::current_exception()));
    }
    // A file of this run only, uploaded and then removed: it needs no sync to the disk.
    QFile file(path);
    // NewOnly makes the open fail if the path already exists, so no other file is overwritten. The
    // explicit flush reports a full disk here; when the destructor closes the file, that error
    // would be lost.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(pdf) != pdf.size() || !file.flush())
        throw AppException(QStringLiteral("Cannot write the PDF: ") + file.errorString());
}

QString PdfGenerationService::formatDate(const QDateTime& at)
{
    // The day comes before the month and neither is padded, while hour and minute get two digits:
    // seven minutes past nine gives 09:07.
    const QDate date = at.date();
    const QTime time = at.time();
    return QStringLiteral("%1/%2/%3 at %4:%5")
        .arg(date.day())
        .arg(date.month())
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

double PdfGenerationService::imagePageHeight(int width, int height)
{
    // Keeps the image's proportions at the fixed page width: an image twice as wide as high gets a
    // page half as high as it is wide, if the limits allow. Very wide or very tall images hit a
    // limit, and drawImagePage() then crops them. The width must not be 0, which holds for a
    // decoded image.
    return std::clamp(kPageWidth * height / width, kMinPageHeight, kMaxPageHeight);
}

} // namespace kv::core
