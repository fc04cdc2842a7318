// Closes the connections that keep the download server waiting: one that starts no request
// within the idle timeout (a new connection, or a kept-alive one between requests), and one whose
// request headers are not complete within the request timeout of the request line. A client that
// sends a byte now and then can hold a connection no longer than that.
// Beyond the cap, a new connection takes the place of the oldest one whose request is unfinished
// (none yet, or headers still arriving), so a flood of slow clients cannot shut others out; when
// every connection is answering or kept alive, the new one is closed instead.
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
    ConnectionDeadlines(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds requestTimeout,
                        unsigned maxConnections);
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
    // A connection is fresh until its first request line, and waiting between kept-alive requests.
    enum class Phase { fresh, receiving, answering, waiting };
    struct Watched {
        int socket = -1;
        // Checked before a shutdown, so a socket number taken over by a newer connection is spared.
        sockaddr_storage peer{};
        socklen_t peerLength = 0;
        Phase phase = Phase::fresh;
        Clock::time_point since;
    };
    using Connections = std::unordered_map<const void*, Watched>;

    void setPhase(const void* connection, Phase phase);
    void makeRoomFor(Connections::iterator newcomer);
    void watch();
    static bool samePeer(const Watched& watched);
    // Ends the connection through its socket unless it is already ended; false when its socket
    // now belongs to another connection.
    bool cut(Watched& watched);

    const std::chrono::milliseconds m_idleTimeout;
    const std::chrono::milliseconds m_requestTimeout;
    const unsigned m_maxConnections;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Connections m_connections;
    // Connections not yet cut; the cut ones count until the server has seen their end.
    unsigned m_open = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kv::file_storage
