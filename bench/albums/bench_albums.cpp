// Album benchmark, through the album store and the real plug-ins:
//   1. the PDF of a 50-page album made from the given JPEG files: wall time, peak RSS, PDF size
//      and the longest stall of the UI thread (10 ms heartbeat), against vipsthumbnail shrinking
//      the same files in two single-threaded processes plus the generation's 13 pauses of 100 ms,
//      and the CPU time the UI thread spent meanwhile (the in-process plug-ins' share included).
//      The stall and CPU time are given beside those of the idle event loop over as long right
//      after: on a busy machine the scheduler alone delays the beat that much.
//   2. writing that album's PDF from its 50 page JPEGs: time and size against the former writer
//      (QPdfWriter, which re-encoded every image) in the same run, and the PDF's size against the
//      sum of its page JPEGs (aim: at most 1.1x). KV_BENCH_KEEP_PDF=<path> keeps the PDF there and
//      the former writer's beside it (<path>.qpdfwriter.pdf), to look at both.
//   3. listing a project of 20 albums of 50 pages each, against the bare queries it makes
// Run: bench/albums/run.sh
#include "bench_app.h"
#include "bench_measure.h"
#include "former_pdf_writer.h"
#include "vips_reference.h"
#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/cloud/write_batch.h"
#include "core/services/image_upload_service.h"
#include "core/services/pdf_generation_service.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace kv;
using namespace kv::bench;
using namespace kv::digital_album;

namespace {

// The pause total below is written out for 50 pages, so a change here needs a new count there: 60
// pages would make 30 batches of two and 15 pauses.
constexpr int kPages = 50;
constexpr int kListAlbums = 20;
// Pauses after batches 1, 3, 5, ... of two pages: 13 for 50 pages.
constexpr double kPausesMs = 13 * 100;

// The list is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle once the first co_await suspends.
QCoro::Task<void> pdfCase(QStringList files)
{
    // The side is used for both width and height, and the ">" lets vipsthumbnail shrink but not
    // enlarge: a side of 1000 at quality 80 would read "1000x1000>:80". The reference finishes
    // before the album is built, so the two don't compete for the processor.
    const VipsReference reference = co_await vipsReference(
        int(core::PdfGenerationService::kBatchSize),
        {QStringLiteral("%1x%1>:%2")
             .arg(core::PdfGenerationService::kMaxImageSide)
             .arg(core::PdfGenerationService::kImageQuality)},
        files.mid(0, kPages));

    DigitalAlbumRemoteDatasource store;
    const auto created = co_await store.createAlbum(QStringLiteral("bench"), QStringLiteral("Wallpapers"),
                                                    QStringLiteral("Fifty desktop backgrounds"));
    if (created.isFailure())
        throw std::runtime_error(created.failure()->message().toStdString());
    const QString albumId = created.value().id;
    const QString folder = core::ImageUploadService::albumFolder(QStringLiteral("bench"), albumId);
    // Fewer files than pages are reused in turn: with 20 files, page 21 (i = 20) takes the first
    // file again. Object names and orders count from 1.
    for (int i = 0; i < kPages; ++i) {
        const cloud::StorageReference ref =
            cloud::Storage::instance().ref(folder + QStringLiteral("pages/page_%1").arg(i + 1));
        // The upload must finish before the download URL is asked for, since the page record
        // stores that URL.
        co_await ref.putFile(files[i % files.size()]).result();
        const auto added = co_await store.addPageToAlbum(
            {.albumId = albumId, .imageUrl = co_await ref.getDownloadURL(), .order = i + 1});
        if (added.isFailure())
            throw std::runtime_error(added.failure()->message().toStdString());
    }

    // Measuring begins only now, so the reference run and the uploads count neither in the stall
    // nor in the wall and CPU times.
    StallMeter stalls(10);
    stalls.start();
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMs();
    const auto generated = co_await store.generateAlbumPdf(albumId);
    const double ms = msSince(wall);
    const double uiCpu = threadCpuMs() - cpuBefore;
    const double stall = stalls.stopMs();

    // The idle baseline uses the same meter and beat, and sleeps for the generation's wall time
    // cut to whole milliseconds, so 5200.7 ms gives 5200 ms.
    stalls.start();
    const double idleCpuBefore = threadCpuMs();
    co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(ms)));
    const double idleCpu = threadCpuMs() - idleCpuBefore;
    const double idleStall = stalls.stopMs();
    // This check has to stay ahead of the line that dereferences pdfUrl. It waits until the idle
    // run is over, so that baseline follows the generation directly.
    if (generated.isFailure())
        throw std::runtime_error(generated.failure()->message().toStdString());
    const cloud::FullMetadata pdf =
        co_await cloud::Storage::instance().refFromURL(*generated.value().pdfUrl).getMetadata();
    // The ratio divides by reference plus pauses, and a value below 1 means the app was faster:
    // 5200 ms against 3900 ms plus 1300 ms of pauses prints 1.00.
    std::printf("album PDF of %d pages: %.0f ms; reference %s: %.0f ms, plus the generation's %.0f ms of pauses; "
                "ratio %.2f, peak RSS %.0f MB, PDF %.1f MB, longest UI stall %.1f ms (10 ms beat; idle loop over as long "
                "%.1f ms), UI-thread CPU %.0f ms (idle loop %.0f ms), load average %.1f\n",
                kPages, ms, qUtf8Printable(reference.text), reference.ms, kPausesMs, ms / (reference.ms + kPausesMs), peakRssMb(),
                double(pdf.size) / (1024 * 1024), stall, idleStall, uiCpu, idleCpu, loadAverage());
}

// Throws both when the file can't be opened and when fewer bytes are accepted than the array
// holds.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Shrinks the images once, outside the timing, and hands the same JPEGs to both writers, so the
// medians compare PDF writing alone.
void writerCase(const QStringList& files)
{
    core::AlbumPdfContent album{.albumId = QStringLiteral("bench"), .name = QStringLiteral("Wallpapers"),
                                .description = QStringLiteral("Fifty desktop backgrounds"), .pages = {}};
    QHash<QString, core::PdfPageImage> images;
    double jpegBytes = 0;
    for (int i = 0; i < kPages; ++i) {
        // The id ties a page to its image: the former writer looks images up by it and draws an
        // error page when there is no match.
        const QString id = QStringLiteral("page_%1").arg(i + 1);
        album.pages.append({id, QString(), i + 1});
        images.insert(id, core::PdfGenerationService::processImageFile(files[i % files.size()]));
        // Adds up the processed JPEGs, not the input files, and counts a reused one for each page
        // that shows it, as the divisor of both size ratios.
        jpegBytes += double(images[id].jpeg.size());
    }
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<double> written, former;
    QByteArray pdf, formerPdf;
    // The writers take turns within each run, so a slow spell of the machine tends to touch both
    // medians. The buffers keep the last run's PDFs for the sizes and the optional files.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        pdf = core::PdfGenerationService::buildPdf(album, images, now);
        written.push_back(msSince(t));
        t.restart();
        formerPdf = buildFormerAlbumPdf(album, images, now);
        former.push_back(msSince(t));
    }
    // An unset and an empty variable both skip the files. Writing them after the loop keeps disk
    // time out of the medians.
    if (const QString keep = qEnvironmentVariable("KV_BENCH_KEEP_PDF"); !keep.isEmpty()) {
        writeFile(keep, pdf);
        writeFile(keep + QStringLiteral(".qpdfwriter.pdf"), formerPdf);
    }
    constexpr double mb = 1024 * 1024;
    // Sizes are compared as bytes: 40 MB of page JPEGs in a PDF of 40.8 MB prints 1.020x.
    std::printf("album PDF writing, %d pages: median %.0f ms (5 runs), PDF %.2f MB = %.3fx its page JPEGs (%.2f MB, "
                "aim 1.1x); reference the former QPdfWriter %.0f ms, PDF %.2f MB = %.3fx; ratio %.2f time, %.2f size\n",
                kPages, median(written), double(pdf.size()) / mb, double(pdf.size()) / jpegBytes, jpegBytes / mb,
                median(former), double(formerPdf.size()) / mb, double(formerPdf.size()) / jpegBytes,
                median(written) / median(former), double(pdf.size()) / double(formerPdf.size()));
}

// Fills the store directly, without uploading images, then times the datasource's listing against
// plain queries for the same project. The ids are fixed, so filling the same store again replaces
// these documents instead of adding albums.
QCoro::Task<void> listCase()
{
    const cloud::Firestore firestore = cloud::Firestore::instance();
    const QString projectId = QStringLiteral("bench-list");
    const core::DateTime now = core::DateTime::now();
    for (int a = 0; a < kListAlbums; ++a) {
        const QString albumId = QStringLiteral("bench-album-%1").arg(a);
        QList<AlbumPageEntity> pages;
        // One batch holds an album's 50 page documents and the album document itself, 51 writes,
        // so an album and its pages are committed together.
        cloud::WriteBatch batch = firestore.batch();
        for (int p = 0; p < kPages; ++p) {
            const AlbumPageModel page{.id = QStringLiteral("%1-page-%2").arg(albumId).arg(p),
                                      .imageUrl = QStringLiteral("http://127.0.0.1:1/v0/b/b/o/p?alt=media&token=t"),
                                      .thumbnailUrl = QStringLiteral("http://127.0.0.1:1/v0/b/b/o/t?alt=media&token=t"),
                                      .order = p,
                                      .fileName = QStringLiteral("page_%1").arg(p),
                                      .fileSizeBytes = 2'000'000,
                                      .uploadedAt = now};
            pages.append(page);
            batch.set(firestore.collection(QStringLiteral("digital_albums/") + albumId + QStringLiteral("/pages")).doc(page.id),
                      page.toMap());
        }
        // The album document carries just the first kStoredPagesPreview pages; the full set lives
        // in the pages subcollection written above.
        const DigitalAlbumModel album{.id = albumId, .projectId = projectId, .name = QStringLiteral("Album %1").arg(a),
                                      .pages = makePages(pages.mid(0, kStoredPagesPreview)), .createdAt = now,
                                      .updatedAt = now};
        batch.set(firestore.collection(QStringLiteral("digital_albums")).doc(albumId), album.toMap());
        co_await batch.commit();
    }

    DigitalAlbumRemoteDatasource store;
    std::vector<double> listed, bare;
    StallMeter stalls(10);
    // The meter runs across the whole loop, so the printed stall covers the bare queries as well
    // as the listing.
    stalls.start();
    qsizetype count = 0;
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        const auto albums = co_await store.getAlbumsByProject(projectId);
        listed.push_back(msSince(t));
        if (albums.isFailure())
            throw std::runtime_error(albums.failure()->message().toStdString());
        count = albums.value().size();

        // The reference makes one query for the albums and then one ordered query per album, each
        // awaited before the next: 21 queries for 20 albums.
        t.restart();
        const auto found = co_await firestore.collection(QStringLiteral("digital_albums"))
                               .where(QStringLiteral("projectId"), Value(projectId))
                               .get();
        for (const auto& document : found.docs())
            co_await document.reference().collection(QStringLiteral("pages")).orderBy(QStringLiteral("order")).get();
        bare.push_back(msSince(t));
    }
    std::printf("album list of %lld albums of %d pages: median %.1f ms (11 runs), reference bare queries %.1f ms, "
                "ratio %.2f, longest UI stall %.1f ms (10 ms beat)\n",
                static_cast<long long>(count), kPages, median(listed), median(bare), median(listed) / median(bare),
                stalls.stopMs());
}

// The PDF case goes first so that its peak RSS, a high-water mark of the process, can't include
// memory used by the other two.
QCoro::Task<void> allCases(QStringList files)
{
    co_await pdfCase(files);
    writerCase(files);
    co_await listCase();
}

} // namespace

int main(int argc, char** argv)
{
    // At least one file is required because the cases pick files with i % files.size(), which
    // would divide by zero on an empty list.
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_albums <jpeg>...\n");
        return 2;
    }
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    // The lambda owns a copy of the list and allCases takes another by value, so the running
    // coroutine doesn't depend on the lambda's lifetime.
    return runBenchmark(argc, argv, "bench_albums", [files] { return allCases(files); });
}
