// Closes the connections that keep the download server waiting: one that starts no request
// within the idle timeout (a new connection, or a kept-alive one between requests), and one whose
// request headers are not complete within the request timeout of the request line. A client that
// sends a byte now and then can hold a connection no longer than that.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sys/socket.h>

namespace kv::file_storage {

class ConnectionDeadlines {
public:
    ConnectionDeadlines(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds requestTimeout);
    // Stops watching; the server's connections must be gone or no longer reported.
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // Reported from the server's threads; a connection is known by its handle.
    void opened(const void* connection, int socket);
    void requestStarted(const void* connection);
    void requestReceived(const void* connection);
    void requestFinished(const void* connection);
    void closed(const void* connection);

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase { waiting, receiving, answering };
    struct Watched {
        int socket = -1;
        // Checked before a shutdown, so a socket number taken over by a newer connection is spared.
        sockaddr_storage peer{};
        socklen_t peerLength = 0;
        Phase phase = Phase::waiting;
        Clock::time_point since;
    };

    void setPhase(const void* connection, Phase phase);
    void watch();
    static bool samePeer(const Watched& watched);

    const std::chrono::milliseconds m_idleTimeout;
    const std::chrono::milliseconds m_requestTimeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<const void*, Watched> m_connections;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kv::file_storage
