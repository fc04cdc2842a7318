// Turns an album into one PDF in file storage: a cover page, then one page per album page in
// order. Page images are downloaded two at a time (only our own storage's download URLs, at
// most 50 MiB each), shrunk to at most 1000 px and re-encoded as JPEG of quality 70; the PDF
// holds those JPEGs as they are with its text in Helvetica (core/pdf), is written into a
// temporary folder of its own, uploaded to projects/<projectId>/albums/<albumId>/album_<ms>.pdf,
// and the folder is removed on every path.
// Downloads, image work, drawing and writing run on worker threads: the UI thread only hands
// out the jobs and takes back each page's small re-encoded image, so it never stalls on a large
// photo or on the PDF file.
#pragma once

#include "core/utils/timeout.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv::core {

struct AlbumPdfPage {
    QString id;
    QString imageUrl;
    int64_t order = 0;
};

// What the PDF shows of an album.
struct AlbumPdfContent {
    QString albumId;
    QString name;
    std::optional<QString> description;
    // In the album's order; the PDF sorts them by `order`.
    QList<AlbumPdfPage> pages;
};

// One page image as the worker draws it: the re-encoded JPEG and its size, or why it failed.
struct PdfPageImage {
    QByteArray jpeg;
    int width = 0;
    int height = 0;
    int originalWidth = 0;
    int originalHeight = 0;
    // Set when the page could not be downloaded or processed.
    QString error;

    bool ok() const { return error.isEmpty() && !jpeg.isEmpty(); }
};

class PdfGenerationService {
public:
    PdfGenerationService() = delete;

    static constexpr double kPageWidth = 841.89;
    static constexpr double kCoverHeight = 400;
    static constexpr double kMinPageHeight = 400;
    static constexpr double kMaxPageHeight = 1200;
    static constexpr double kErrorPageHeight = 300;
    static constexpr int kMaxImageSide = 1000;
    static constexpr int kImageQuality = 70;
    // Page images downloaded and shrunk at once.
    static constexpr qsizetype kBatchSize = 2;
    static constexpr qint64 kMaxDownloadBytes = 50 * 1024 * 1024;

    // The download URL of the uploaded PDF. Throws core::AppException "Failed to generate PDF: "
    // followed by the text of what stopped it. `pause` times the pauses between download
    // batches (a real timer when empty).
    static QCoro::Task<QString> generateAlbumPdf(AlbumPdfContent album, QString projectId, Sleep pause = {});

    // The steps below are the service's own; they are public for their tests.

    // Downloads one page image into a file of `workFolder`, streamed as it arrives, and shrinks
    // and re-encodes it; the file goes when it is done. Blocks on an event loop of its own:
    // worker threads only. Throws core::AppException "Failed to download image: ..." (HTTP
    // status other than 200, more than 50 MiB, a broken connection), core::TimeoutError "Image
    // download timeout" after 30 s, or what processImageFile throws.
    static PdfPageImage loadPageImage(const QString& url, const QString& workFolder);
    // Shrinks and re-encodes downloaded image bytes, or a downloaded file. Block: worker threads
    // only. Throw core::AppException "Failed to process image: ..." when they do not decode.
    static PdfPageImage processImage(const QByteArray& bytes, const QString& workFolder);
    static PdfPageImage processImageFile(const QString& path);
    // The PDF bytes: cover, then the pages sorted by order with their images by page id.
    // Blocks: worker threads only.
    static QByteArray buildPdf(const AlbumPdfContent& album, const QHash<QString, PdfPageImage>& images,
                               const QDateTime& generatedAt);
    // buildPdf into a new file at `path`. Blocks: worker threads only. Throws core::AppException
    // "Isolate PDF generation failed: ..." or "Cannot write the PDF: ...".
    static void writePdf(const AlbumPdfContent& album, const QHash<QString, PdfPageImage>& images,
                         const QDateTime& generatedAt, const QString& path);
    // "7/3/2025 at 09:05"
    static QString formatDate(const QDateTime& at);
    // The height of an image page of that pixel size: in proportion to the page width, kept
    // between 400 and 1200.
    static double imagePageHeight(int width, int height);
};

} // namespace kv::core
