#include "connection_deadlines.h"

#include <algorithm>
#include <cstring>

#include <sys/socket.h>

namespace kv::file_storage {

ConnectionDeadlines::ConnectionDeadlines(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds requestTimeout)
    : m_idleTimeout(idleTimeout)
    , m_requestTimeout(requestTimeout)
    , m_thread([this]() { watch(); })
{
}

ConnectionDeadlines::~ConnectionDeadlines()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ConnectionDeadlines::opened(const void* connection, int socket)
{
    Watched watched;
    watched.socket = socket;
    watched.peerLength = sizeof(watched.peer);
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&watched.peer), &watched.peerLength) != 0)
        watched.peerLength = 0;
    watched.since = Clock::now();
    std::lock_guard lock(m_mutex);
    m_connections[connection] = watched;
}

void ConnectionDeadlines::requestStarted(const void* connection)
{
    setPhase(connection, Phase::receiving);
}

void ConnectionDeadlines::requestReceived(const void* connection)
{
    setPhase(connection, Phase::answering);
}

void ConnectionDeadlines::requestFinished(const void* connection)
{
    setPhase(connection, Phase::waiting);
}

void ConnectionDeadlines::closed(const void* connection)
{
    std::lock_guard lock(m_mutex);
    m_connections.erase(connection);
}

void ConnectionDeadlines::setPhase(const void* connection, Phase phase)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(connection);
    if (found == m_connections.end() || found->second.phase == phase)
        return;
    found->second.phase = phase;
    found->second.since = Clock::now();
}

bool ConnectionDeadlines::samePeer(const Watched& watched)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(watched.socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    return length == watched.peerLength && std::memcmp(&peer, &watched.peer, length) == 0;
}

void ConnectionDeadlines::watch()
{
    // Deadlines are kept to within a quarter of the shorter timeout.
    const auto tick = std::clamp(std::min(m_idleTimeout, m_requestTimeout) / 4, std::chrono::milliseconds(5),
                                 std::chrono::milliseconds(250));
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, tick, [this]() { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (auto& [connection, watched] : m_connections) {
            const bool late = (watched.phase == Phase::waiting && now - watched.since > m_idleTimeout)
                || (watched.phase == Phase::receiving && now - watched.since > m_requestTimeout);
            // The server's own thread then sees the end of the stream and closes the connection.
            // Its close is reported under the same lock, and the peer check spares a socket
            // number that a newer connection has taken over.
            if (late && watched.socket >= 0 && samePeer(watched)) {
                ::shutdown(watched.socket, SHUT_RDWR);
                watched.socket = -1;
            }
        }
    }
}

} // namespace kv::file_storage
