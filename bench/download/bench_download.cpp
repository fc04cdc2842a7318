// Download server benchmark: one 1 MB object, stored through the application's client and the
// real plug-ins, fetched by 200 loopback clients at once, each with 10 requests on one kept-alive
// connection. Reports requests per second, the median time of a request and the longest stall of
// the UI thread's event loop meanwhile.
// Run: build/bin/bench_download
#include "bench_app.h"
#include "bench_measure.h"
#include "core/cloud/storage.h"
#include "kavisto/plugins/file_storage.h"
#include "raw_http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kv;
using namespace kv::cloud;
using namespace kv::bench;

namespace {

constexpr int kClients = 200;
constexpr int kRequestsPerClient = 10;
constexpr qsizetype kObjectBytes = 1024 * 1024;

// Shared by all client threads. Each takes the mutex once, when its requests are over; run reads
// the fields without it, after joining the threads.
struct Results {
    std::mutex mutex;
    std::vector<double> latenciesMs;
    int failures = 0;
};

// Sends its requests one after another on one connection and keeps the times locally, so waiting
// for the lock never enters a measured latency.
void runClient(quint16 port, const std::string& request, Results* results)
{
    std::vector<double> latencies;
    int failures = 0;
    test::RawConnection connection(port);
    for (int i = 0; i < kRequestsPerClient; ++i) {
        QElapsedTimer t;
        t.start();
        const auto answer = connection.send(request) ? connection.readResponse(false, std::chrono::seconds(30))
                                                      : std::nullopt;
        // A failed send, a timeout, another status or a short body ends this client, so it adds at
        // most 1 to failures and its remaining requests are not sent.
        if (!answer || answer->status != 200 || answer->body.size() != size_t(kObjectBytes)) {
            ++failures;
            break;
        }
        latencies.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::lock_guard lock(results->mutex);
    results->latenciesMs.insert(results->latenciesMs.end(), latencies.begin(), latencies.end());
    results->failures += failures;
}

QCoro::Task<void> run()
{
    const StorageReference ref = Storage::instance().ref(QStringLiteral("bench/photo.jpg"));
    QByteArray bytes(kObjectBytes, Qt::Uninitialized);
    // Gives the uninitialised buffer a repeatable pattern; the cast keeps the low byte, so index
    // 37 (259) stores 3.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    co_await ref.putData(bytes).result();
    const QString url = co_await ref.getDownloadURL();
    const quint16 port = plugins::fileStorageDownloadPort();
    const std::string target = test::requestTarget(url);
    const std::string request = test::rawRequest(target, "127.0.0.1:" + std::to_string(port));

    Results results;
    std::atomic<int> running = kClients;
    // The UI thread only runs its event loop meanwhile; the clients start elsewhere.
    StallMeter stalls;
    stalls.start();
    QElapsedTimer wall;
    wall.start();
    // Creating and joining 200 threads happens off the UI thread, where it would show up as a
    // stall. The captures by reference hold because run joins the launcher before its locals go.
    std::thread launcher([&]() {
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&]() {
                runClient(port, request, &results);
                // Counted down after runClient has merged its results, so zero means every client
                // has reported.
                --running;
            });
        }
        for (std::thread& client : clients)
            client.join();
    });
    QEventLoop loop;
    QTimer poll;
    // Runs on the UI thread, so quitting the loop needs no cross-thread call. The 5 ms poll can
    // add about that much to the wall time.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (running.load() == 0)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    launcher.join();

    std::vector<double>& latencies = results.latenciesMs;
    std::sort(latencies.begin(), latencies.end());
    // Takes the upper middle: 2,000 latencies give index 1000. With no successful request it is 0.
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    // The rate counts successful requests only: 2,000 in 4 s is 500 requests/s. The line is
    // printed before failures are raised, so the figures appear even then.
    std::printf("download %d clients: %.0f requests/s, median %.1f ms, longest UI stall %.1f ms\n", kClients,
                double(latencies.size()) / seconds, median, stalls.stopMs());
    if (results.failures > 0)
        throw std::runtime_error(std::to_string(results.failures) + " clients failed");
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmark(argc, argv, "bench_download", run);
}
