// The download server needs neither the UI thread nor the store's thread: it answers while the UI
// thread is busy, and a fresh run serves stored URLs before the application touched storage.
#include "raw_http.h"
#include "storage_fixture.h"

#include <QTest>

#include <atomic>
#include <future>
#include <thread>

using namespace kv;
using namespace kv::cloud;
using namespace std::chrono_literals;

namespace kv::test {
namespace {

using DownloadThreads = StorageTest;

std::optional<RawResponse> fetchRaw(quint16 port, const std::string& target)
{
    RawConnection connection(port);
    if (!connection.send(rawRequest(target, "127.0.0.1:" + std::to_string(port))))
        return std::nullopt;
    return connection.readResponse(false, 10s);
}

TEST_F(DownloadThreads, ServesWhileTheUiThreadIsBusy)
{
    const QByteArray bytes = patternBytes(1024 * 1024);
    const StorageReference ref = folder().child(QStringLiteral("big.jpg"));
    await(ref.putData(bytes).result());
    const std::string target = requestTarget(await(ref.getDownloadURL()));
    const quint16 port = plugins::fileStorageDownloadPort();

    // The UI thread waits here without running its event loop until the client is done.
    auto answer = std::async(std::launch::async, [port, target]() { return fetchRaw(port, target); });
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << "no answer while the UI thread was busy";
    const auto response = answer.get();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, bytes.toStdString());
}

TEST_F(DownloadThreads, AFreshRunServesStoredUrlsBeforeAnyStorageCall)
{
    const StorageReference ref = folder().child(QStringLiteral("a.jpg"));
    await(ref.putData(QByteArrayLiteral("stored earlier")).result());
    const std::string target = requestTarget(await(ref.getDownloadURL()));

    // A new engine's plug-in has not been asked anything yet.
    TestEngine engine;
    const quint16 port = plugins::fileStorageDownloadPort();
    std::optional<RawResponse> response;
    std::atomic<bool> done = false;
    std::thread client([&]() {
        response = fetchRaw(port, target);
        done = true;
    });
    // The server asks the UI thread once for the data root.
    const bool answered = QTest::qWaitFor([&]() { return done.load(); }, 10000);
    client.join();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "stored earlier");
}

} // namespace
} // namespace kv::test
