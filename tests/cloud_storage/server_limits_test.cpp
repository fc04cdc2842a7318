// A client cannot hold the download server: oversized headers, slow or idle connections and
// floods of connections are cut off, and "Connection: close" is honoured.
#include "server_fixture.h"

#include <sys/resource.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace kv::test {
namespace {

using ServerLimits = ServerTest;

file_storage::ServerLimits shortTimeouts()
{
    file_storage::ServerLimits limits;
    limits.idleTimeout = 300ms;
    limits.requestTimeout = 300ms;
    return limits;
}

TEST_F(ServerLimits, AnEndlessHeaderIsRefusedWithoutBeingRead)
{
    startServer();
    RawConnection connection(port);
    ASSERT_TRUE(connection.send("GET " + target(QStringLiteral("a.jpg"), "t") + " HTTP/1.1\r\nHost: " + host()
                                + "\r\nX-Fill: "));
    // Far more than any header; a server that keeps reading takes it all.
    const std::string chunk(64 * 1024, 'a');
    size_t sent = 0;
    while (sent < 64 * 1024 * 1024 && connection.send(chunk, 2s))
        sent += chunk.size();
    EXPECT_LT(sent, size_t(64 * 1024 * 1024)) << "the server read the whole header";
    EXPECT_TRUE(connection.endsWithin(3s));
}

TEST_F(ServerLimits, AHeaderSentByteByByteIsCutOffAtTheRequestTimeout)
{
    startServer(shortTimeouts());
    RawConnection connection(port);
    ASSERT_TRUE(connection.send("GET " + target(QStringLiteral("a.jpg"), "t") + " HTTP/1.1\r\n"));
    const auto started = RawConnection::Clock::now();
    // One byte every 20 ms keeps any inactivity timer from firing; bounded at 10 s.
    bool open = true;
    for (int i = 0; open && i < 500; ++i)
        open = connection.send("X") && !connection.endsWithin(20ms);
    const auto held = RawConnection::Clock::now() - started;
    EXPECT_FALSE(open) << "a slow header held the connection";
    EXPECT_GE(held, 300ms);
    EXPECT_LT(held, 5s);
}

TEST_F(ServerLimits, IdleConnectionsAreClosed)
{
    startServer(shortTimeouts());
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");

    RawConnection silent(port);
    EXPECT_TRUE(silent.endsWithin(5s)) << "a connection that never sent a request stayed open";

    RawConnection keptAlive(port);
    ASSERT_TRUE(keptAlive.send(rawRequest(target(QStringLiteral("a.jpg"), token), host())));
    const auto answer = keptAlive.readResponse();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(keptAlive.endsWithin(5s)) << "a kept-alive connection with no next request stayed open";
}

TEST_F(ServerLimits, ConnectionCloseIsHonoured)
{
    file_storage::ServerLimits limits;
    limits.idleTimeout = 60s;
    startServer(limits);
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");
    RawConnection connection(port);
    ASSERT_TRUE(connection.send(rawRequest(target(QStringLiteral("a.jpg"), token), host(), "GET", "Connection: close\r\n")));
    const auto answer = connection.readResponse();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "bytes");
    EXPECT_TRUE(connection.endsWithin(2s));
}

TEST_F(ServerLimits, ConnectionsBeyondTheCapAreClosedAndTheServerGoesOn)
{
    file_storage::ServerLimits limits;
    limits.maxConnections = 4;
    limits.idleTimeout = 60s;
    startServer(limits);
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");
    const std::string request = rawRequest(target(QStringLiteral("a.jpg"), token), host());

    std::vector<std::unique_ptr<RawConnection>> held;
    for (unsigned i = 0; i < limits.maxConnections; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        // Answered, so the server has surely taken the connection on.
        ASSERT_TRUE(held.back()->send(request));
        ASSERT_TRUE(held.back()->readResponse()) << i;
    }
    for (int i = 0; i < 20; ++i) {
        RawConnection extra(port);
        extra.send(request);
        EXPECT_FALSE(extra.readResponse(false, 2s)) << "connection " << i << " beyond the cap was served";
    }

    held.pop_back();
    // The freed place is taken up again once the server has seen the close; until then a new
    // connection is closed at once.
    const auto deadline = RawConnection::Clock::now() + 10s;
    bool served = false;
    while (!served && RawConnection::Clock::now() < deadline) {
        RawConnection next(port);
        served = next.send(request) && next.readResponse(false, 500ms).has_value();
    }
    EXPECT_TRUE(served);
}

// Raises this process's descriptor limit to at least the given count; false when it cannot.
bool allowDescriptors(rlim_t count)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= count)
        return true;
    if (limit.rlim_max < count)
        return false;
    limit.rlim_cur = count;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct Flood {
    const char* name;
    // What each flooding connection sends and then holds, given the request line of a download.
    std::string (*opening)(const std::string& requestLine);
};

class SlowClientFlood : public ServerTest, public ::testing::WithParamInterface<Flood> {};

// With the default limits: 256 connections and a 10 s request timeout, which 2,000 slow clients
// once held for as long as they liked.
TEST_P(SlowClientFlood, ADownloadIsStillAnsweredWithinASecond)
{
    constexpr int kFlooders = 2000;
    if (!allowDescriptors(kFlooders + 1024))
        GTEST_SKIP() << "too few file descriptors for the flood";
    startServer();
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");
    const std::string requestLine = "GET " + target(QStringLiteral("a.jpg"), token) + " HTTP/1.1\r\n";

    std::vector<std::unique_ptr<RawConnection>> flood;
    flood.reserve(kFlooders);
    for (int i = 0; i < kFlooders; ++i) {
        flood.push_back(std::make_unique<RawConnection>(port));
        const std::string opening = GetParam().opening(requestLine);
        // A connection that the server has closed already fails to send; that is its business.
        if (!opening.empty())
            flood.back()->send(opening, 100ms);
    }

    const auto started = RawConnection::Clock::now();
    RawConnection download(port);
    ASSERT_TRUE(download.send(rawRequest(target(QStringLiteral("a.jpg"), token), host()), 1s));
    const auto answer = download.readResponse(false, 1s);
    const auto waited = RawConnection::Clock::now() - started;
    ASSERT_TRUE(answer) << "the download was shut out by the flood after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "bytes");
    EXPECT_LT(waited, 1s);
}

INSTANTIATE_TEST_SUITE_P(
    ServerLimits, SlowClientFlood,
    ::testing::Values(Flood{"HeadersNeverEnd", [](const std::string& requestLine) { return requestLine + "X-Slow: "; }},
                      Flood{"NothingSent", [](const std::string&) { return std::string(); }}),
    [](const ::testing::TestParamInfo<Flood>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv::test
