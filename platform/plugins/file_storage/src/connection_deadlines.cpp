/*
 * Tracks a server's connections by handle and shuts down the sockets of those that wait too long
 * or exceed a cap. The server's threads report each step of a connection, which sets its phase and
 * restarts its clock, while a thread of its own sweeps the table for late ones. One mutex guards
 * the table, the open count and the stop flag. Cutting a connection only shuts its socket down;
 * its entry stays until the server reports the close.
 */
#include "connection_deadlines.h"

#include <algorithm>
#include <cstring>

#include <sys/socket.h>

namespace kv::file_storage {

// The thread starts inside the initializer list and uses the mutex, the condition and the table at
// once, so m_thread has to stay the last member declared.
ConnectionDeadlines::ConnectionDeadlines(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds requestTimeout,
                                         unsigned maxConnections)
    : m_idleTimeout(idleTimeout)
    , m_requestTimeout(requestTimeout)
    , m_maxConnections(maxConnections)
    , m_thread([this]() { watch(); })
{
}

ConnectionDeadlines::~ConnectionDeadlines()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The lock is released before the join, because watch() must take the mutex again to see the
    // flag and return.
    m_wake.notify_one();
    m_thread.join();
}

void ConnectionDeadlines::opened(const void* connection, int socket)
{
    Watched watched;
    watched.socket = socket;
    watched.peerLength = sizeof(watched.peer);
    // A length of zero matches no peer in samePeer(), so without a known peer the socket is never
    // shut down.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&watched.peer), &watched.peerLength) != 0)
        watched.peerLength = 0;
    watched.since = Clock::now();
    std::lock_guard lock(m_mutex);
    const auto [entry, added] = m_connections.insert_or_assign(connection, watched);
    if (added)
        ++m_open;
    if (m_open > m_maxConnections)
        makeRoomFor(entry);
}

void ConnectionDeadlines::makeRoomFor(Connections::iterator newcomer)
{
    // Each cut lowers m_open by one, so the loop ends. With a cap of 256, the 257th connection
    // costs one older unfinished connection its place, or is cut itself when there is none.
    while (m_open > m_maxConnections) {
        auto oldest = m_connections.end();
        for (auto entry = m_connections.begin(); entry != m_connections.end(); ++entry) {
            const Watched& watched = entry->second;
            const bool unfinished = watched.phase == Phase::fresh || watched.phase == Phase::receiving;
            if (entry != newcomer && unfinished && watched.socket >= 0
                && (oldest == m_connections.end() || watched.since < oldest->second.since))
                oldest = entry;
        }
        if (oldest == m_connections.end()) {
            cut(newcomer->second);
            return;
        }
        cut(oldest->second);
    }
}

bool ConnectionDeadlines::cut(Watched& watched)
{
    if (watched.socket < 0)
        return false;
    // The server's own thread then sees the end of the stream and closes the connection. Its
    // close is reported under the same lock, and the peer check spares a socket number that a
    // newer connection has taken over.
    const bool ours = samePeer(watched);
    if (ours)
        ::shutdown(watched.socket, SHUT_RDWR);
    // The -1 marks the entry as cut: later sweeps skip it, and closed() does not lower m_open a
    // second time.
    watched.socket = -1;
    --m_open;
    return ours;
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
    const auto found = m_connections.find(connection);
    if (found == m_connections.end())
        return;
    if (found->second.socket >= 0)
        --m_open;
    m_connections.erase(found);
}

void ConnectionDeadlines::setPhase(const void* connection, Phase phase)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_connections.find(connection);
    // A repeated report of the same phase leaves the clock alone, so it cannot extend a deadline.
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
    // The wait releases the mutex, so reports get in between sweeps; during a sweep they block.
    while (!m_wake.wait_for(lock, tick, [this]() { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (auto& [connection, watched] : m_connections) {
            // An answering connection matches neither test, so a long download is not ended here.
            const bool idle = watched.phase == Phase::fresh || watched.phase == Phase::waiting;
            const bool late = (idle && now - watched.since > m_idleTimeout)
                || (watched.phase == Phase::receiving && now - watched.since > m_requestTimeout);
            if (late)
                cut(watched);
        }
    }
}

} // namespace kv::file_storage
