/*
 * Times thumbnail work done by child processes, to set beside a benchmark's own figure. The
 * workers start first and each reports "ready"; then, for each batch, one serve() per worker draws
 * indexes from a shared Batch, writes a line to its process and awaits the reply through
 * answerOf(). The clock stops before the workers are shut down and the temporary folder is
 * removed.
 */
#include "vips_batch_reference.h"

#include <QCoroProcess>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kv::bench {
namespace {

// Limits each wait for more output, not the whole answer: a worker that sends part of a line gets
// a fresh 120 s.
constexpr int kAnswerLimitMs = 120000;

// A worker's next line; empty when it died or fell silent.
QCoro::Task<QByteArray> answerOf(QProcess* worker)
{
    // Output may arrive in pieces, so this waits for a whole line; one already buffered is
    // returned even if the worker has since exited.
    while (!worker->canReadLine()) {
        if (worker->state() != QProcess::Running || !co_await qCoro(*worker).waitForReadyRead(kAnswerLimitMs))
            co_return {};
    }
    co_return worker->readLine().trimmed();
}

// What the workers of one batch share: the batch's files and the first failure.
struct Batch {
    const QStringList* files = nullptr;
    const QTemporaryDir* out = nullptr;
    // The files still to hand out are next up to, but without, end. The serve() coroutines share
    // one thread and do not suspend between the test and the increment, so no lock is needed.
    qsizetype next = 0;
    qsizetype end = 0;
    QString failure;
};

// One worker takes the batch's next file until none is left.
QCoro::Task<void> serve(QProcess* worker, Batch* batch)
{
    // A failure stops further files from being taken; those already sent to other workers are
    // still awaited.
    while (batch->next < batch->end && batch->failure.isEmpty()) {
        const qsizetype index = batch->next++;
        // The index names the output, so sources with the same file name in different folders do
        // not overwrite each other.
        const QString line = batch->files->at(index) + QLatin1Char('\t')
                             + batch->out->filePath(QStringLiteral("%1.jpg").arg(index)) + QLatin1Char('\n');
        worker->write(line.toUtf8());
        const QByteArray answer = co_await answerOf(worker);
        if (answer != "done")
            batch->failure = batch->files->at(index) + QStringLiteral(": ")
                             + (answer.isEmpty() ? QStringLiteral("no answer") : QString::fromUtf8(answer));
    }
}

} // namespace

QCoro::Task<VipsReference> vipsBatchReference(BatchShape shape, ThumbnailStep step, QStringList files)
{
    // Declared before the workers, so when an exception leaves this function they are destroyed
    // first and the folder after them.
    QTemporaryDir out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 0; w < shape.workers; ++w) {
        auto worker = std::make_unique<QProcess>();
        worker->setProcessEnvironment(environment);
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker->start(QStringLiteral(KV_BENCH_VIPS_THUMBNAIL_WORKER),
                      {QString::number(step.width), QString::number(step.height), QString::number(step.quality)});
        workers.push_back(std::move(worker));
    }
    // Their start-up is not charged: the run's workers are threads of a program already running.
    for (const auto& worker : workers) {
        if (!co_await qCoro(*worker).waitForStarted() || co_await answerOf(worker.get()) != "ready")
            throw std::runtime_error("a vipsthumbnail worker did not start");
    }

    QElapsedTimer wall;
    wall.start();
    for (qsizetype start = 0; start < files.size(); start += shape.batchSize) {
        if (start > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(shape.pauseMs));
        // The batch size must be above 0, as it is the loop's stride. 10 files in batches of 4
        // give the ranges 0-4, 4-8 and 8-10, ends excluded.
        Batch batch{.files = &files, .out = &out, .next = start, .end = std::min(start + shape.batchSize, files.size())};
        std::vector<QCoro::Task<void>> serving;
        for (const auto& worker : workers)
            serving.push_back(serve(worker.get(), &batch));
        // The tasks point to this batch, so they have to end before it goes out of scope.
        for (auto& task : serving)
            co_await std::move(task);
        if (!batch.failure.isEmpty())
            throw std::runtime_error("the vipsthumbnail reference failed on " + batch.failure.toStdString());
    }
    const double ms = double(wall.nsecsElapsed()) / 1e6;
    for (const auto& worker : workers) {
        worker->closeWriteChannel();
        co_await qCoro(*worker).waitForFinished();
    }
    // Removing thousands of thumbnails takes seconds: not on the UI thread, whose stalls the
    // benchmarks measure meanwhile.
    out.setAutoRemove(false);
    QProcess removal;
    removal.start(QStringLiteral("rm"), {QStringLiteral("-rf"), out.path()});
    co_await qCoro(removal).waitForFinished(-1);
    // Rounds up: 10 files in batches of 4 give (10 + 4 - 1) / 4 = 3.
    const qsizetype batches = (files.size() + shape.batchSize - 1) / shape.batchSize;
    const QString feeding = batches <= 1 ? QStringLiteral("from one queue")
                                         : QStringLiteral("%1 batches of %2 with %3 ms between them")
                                               .arg(batches)
                                               .arg(shape.batchSize)
                                               .arg(shape.pauseMs);
    co_return VipsReference{ms, QStringLiteral("vipsthumbnail %1x%2> q%3 (lanczos3), VIPS_CONCURRENCY=1, no SIMD, %4 worker "
                                               "processes fed %5")
                                    .arg(step.width)
                                    .arg(step.height > 0 ? QString::number(step.height) : QString())
                                    .arg(step.quality)
                                    .arg(shape.workers)
                                    .arg(feeding)};
}

} // namespace kv::bench
