// Distribution benchmark, through the application's services and the real plug-ins:
//   1. preparing 60 photos (default chunk of 3, no face service reachable) beside vipsthumbnail
//      making the same two outputs (1946 px at quality 77, then 300 px at quality 80 from that
//      copy) in 3 single-threaded processes, plus the pauses the app makes between chunks
//   2. storing the prepared photos in the embedded store through the repository
//   3. appending one record to a document of 1,000 records with 128-D face vectors
// Each line also reports the longest stall of the UI thread (10 ms heartbeat) and peak RSS.
// Run: bench/distribution/run.sh
#include "bench_app.h"
#include "bench_measure.h"
#include "vips_reference.h"
#include "core/cloud/firestore.h"
#include "core/models/collection_names.h"
#include "features/distribution/data/models/distribution_model.h"
#include "features/distribution/data/models/distribution_photo_model.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "features/distribution/domain/services/photo_compression_service.h"
#include "features/distribution/domain/services/upload_manager.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <vector>

using namespace kv;
using namespace kv::bench;
using namespace kv::distribution;

namespace {

constexpr int kPhotos = 60;
constexpr int kChunk = UploadManager::kDefaultChunk;

QStringList inputPhotos(const QStringList& folders)
{
    QStringList found;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    found.sort();
    QStringList photos;
    for (int i = 0; !found.isEmpty() && photos.size() < kPhotos; ++i)
        photos << found[i % found.size()];
    return photos;
}

QString closedEndpoint()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/v1/face-recognition/").arg(port);
}

// The default settings: chunks of 3, the default pause between them.
QCoro::Task<core::PerformanceSettings> defaultSettings()
{
    core::PerformanceSettings settings;
    settings.maxConcurrentFileProcessing = kChunk;
    co_return settings;
}

DistributionModel newDistribution()
{
    DistributionModel d;
    d.id = newDistributionId();
    d.projectId = QStringLiteral("bench_%1").arg(uniqueMicroseconds());
    d.userId = QStringLiteral("current_user");
    d.name = QStringLiteral("Distribution");
    d.createdAt = core::DateTime::now();
    d.updatedAt = d.createdAt;
    return d;
}

ValueMap faceRecord(int i)
{
    QList<double> vector(128);
    for (int k = 0; k < 128; ++k)
        vector[k] = double((i * 131 + k) % 997) / 997.0;
    DistributionPhoto photo{
        .id = QStringLiteral("photo_%1").arg(i),
        .name = QStringLiteral("IMG_%1.jpg").arg(i),
        .url = QStringLiteral("http://127.0.0.1:47615/v0/b/bucket/o/p%1?alt=media&token=t").arg(i),
        .thumbnailUrl = QStringLiteral("http://127.0.0.1:47615/v0/b/bucket/o/t%1?alt=media&token=t").arg(i),
        .size = 800'000 + i,
        .mimeType = QStringLiteral("image/jpeg"),
        .metadata = std::make_shared<const ValueMap>(ValueMap{{Value("width"), Value(1946)}, {Value("height"), Value(1460)}}),
        .uploadedAt = core::DateTime::now(),
        .faceDetections = std::make_shared<const QList<FaceDetection>>(
            QList<FaceDetection>{{QStringLiteral("face_0"), 10, 20, 100, 150, 0.9}}),
        .faceEmbeddings = std::make_shared<const QList<FaceEmbedding>>(QList<FaceEmbedding>{
            {QStringLiteral("face_0"), std::make_shared<const QList<double>>(std::move(vector)), 0.9}}),
    };
    return DistributionPhotoModel(photo).toMap();
}

// The folders of input JPEGs, from the command line.
QStringList inputFolders;

QCoro::Task<void> allCases()
{
    const QStringList photos = inputPhotos(inputFolders);
    if (photos.isEmpty())
        throw std::runtime_error("no JPEG found under the input folders");
    QTemporaryDir scratch;
    StallMeter stalls(10);

    // The app's work at its defaults: a copy of at most 1946 px at quality 77 (the plan of a photo
    // under 20 MB), then a 300 px thumbnail of that copy at quality 80, three photos at a time
    // with a pause between chunks.
    using Compression = PhotoCompressionService;
    const Compression::CopyPlan copy
        = Compression::copyPlan(0, Compression::kDefaultBaseWidth, Compression::kDefaultBaseQuality);
    const QString copyOptions = QStringLiteral("%1x%1>:%2").arg(copy.longerSide).arg(copy.quality);
    const QString thumbnailOptions
        = QStringLiteral("%1x%1:%2").arg(Compression::kThumbnailSide).arg(Compression::kThumbnailQuality);
    const VipsReference reference = co_await vipsReference(kChunk, {copyOptions, thumbnailOptions}, photos);
    const double pausesMs = double((photos.size() - 1) / kChunk) * UploadManager::kDefaultChunkPauseMs;
    PreparationContext::Options options;
    options.faceService = FaceRecognitionApiService(closedEndpoint());
    options.settings = [] { return defaultSettings(); };
    options.temporaryFolder = scratch.path();
    const std::shared_ptr<PreparationContext> run = co_await PreparationContext::create(std::move(options));
    // The network stack starts once per process (the application's image caches start it long
    // before any upload); that start is not part of preparing photos.
    co_await FaceRecognitionApiService(closedEndpoint()).recognizeFaces(photos.first());
    stalls.start();
    QElapsedTimer t;
    t.start();
    const BatchProcessingResult prepared = co_await UploadManager::processWithRetry(photos, run);
    const double seconds = msSince(t) / 1000.0;
    const double ours = double(photos.size()) / seconds;
    const double theirs = double(photos.size()) * 1000.0 / (reference.ms + pausesMs);
    std::printf("distribution processing of %lld photos (%d failed): %.2f photos/s; reference %s, plus the app's "
                "%.0f ms of pauses: %.2f photos/s; ratio %.2f (aim >= 0.8), longest UI stall %.1f ms, peak RSS %.0f MB, "
                "load average %.1f\n",
                qlonglong(photos.size()), prepared.failedCount, ours, qUtf8Printable(reference.text), pausesMs, theirs,
                ours / theirs, stalls.stopBeyondBeatMs(), peakRssMb(), loadAverage());

    auto datasource = std::make_shared<DistributionRemoteDatasource>();
    DistributionRepositoryImpl repository(datasource);
    const DistributionModel target = newDistribution();
    co_await cloud::Firestore::instance().collection(core::collections::distributions).doc(target.id).set(target.toMap());
    QList<PhotoData> data;
    for (const PhotoProcessingResult& result : prepared.results)
        if (result.photoData)
            data << *result.photoData;
    stalls.start();
    t.restart();
    const core::Result<QList<DistributionPhoto>> stored = co_await repository.uploadPhotos(target.id, data);
    const double uploadSeconds = msSince(t) / 1000.0;
    std::printf("distribution upload of %lld photos (%lld stored): %.1f s, %.2f photos/s, longest UI stall %.1f ms, "
                "peak RSS %.0f MB\n",
                qlonglong(data.size()), qlonglong(stored.isValue() ? stored.value().size() : 0), uploadSeconds,
                double(data.size()) / uploadSeconds, stalls.stopBeyondBeatMs(), peakRssMb());

    DistributionModel large = newDistribution();
    ValueList records;
    for (int i = 0; i < 1000; ++i)
        records.emplace_back(faceRecord(i));
    cloud::Fields fields = large.toMap();
    cloud::Fields withRecords;
    for (auto& [key, value] : fields)
        withRecords.emplace_back(key, key.toString() == QLatin1String("photos") ? Value(records) : value);
    co_await cloud::Firestore::instance().collection(core::collections::distributions).doc(large.id).set(withRecords);
    const cloud::DocumentReference largeDocument =
        cloud::Firestore::instance().collection(core::collections::distributions).doc(large.id);
    std::vector<double> appends, appendCpu, bare;
    stalls.start();
    for (int i = 0; i < 11; ++i) {
        PhotoData one = data.value(i % std::max<qsizetype>(1, data.size()));
        one.id = newPhotoId();
        const double cpu = threadCpuMs();
        t.restart();
        co_await repository.uploadPhotos(large.id, {one});
        appends.push_back(msSince(t));
        appendCpu.push_back(threadCpuMs() - cpu);
    }
    const double appendStall = stalls.stopBeyondBeatMs();
    // The least an append can do: read the document and write its list back one longer.
    stalls.start();
    for (int i = 0; i < 11; ++i) {
        t.restart();
        const cloud::DocumentSnapshot read = co_await largeDocument.get();
        ValueList longer = read.get(QStringLiteral("photos")).toList();
        longer.emplace_back(faceRecord(2000 + i));
        co_await largeDocument.update({{Value("photos"), Value(std::move(longer))}});
        bare.push_back(msSince(t));
    }
    const double bareStall = stalls.stopBeyondBeatMs();
    std::printf("distribution store and append to a document of 1,000 records with 128-D vectors: median %.1f ms "
                "(11 runs), bare get + update of the document median %.1f ms, ratio %.2f; UI-thread time median "
                "%.1f ms; longest UI stall %.1f ms (bare %.1f ms), peak RSS %.0f MB\n",
                median(appends), median(bare), median(appends) / median(bare), median(appendCpu), appendStall,
                bareStall, peakRssMb());
    UploadManager::cleanupAfterProcessing(*run);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        inputFolders << QString::fromLocal8Bit(argv[i]);
    return runBenchmark(argc, argv, "bench_distribution", allCases);
}
