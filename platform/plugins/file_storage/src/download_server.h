// Serves download URLs on the loopback interface with threads of its own:
// http://127.0.0.1:<port>/v0/b/<bucket>/o/<percent-encoded path>?alt=media&token=<token>
// answers the object's bytes with its content type (GET and HEAD, one byte range on request).
// A wrong or missing token and an unknown object get the same empty 404; a malformed path, a
// foreign Host header or another method get nothing either. Limits keep a client from holding
// the server: header size, request and idle timeouts, and a cap on open connections.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <variant>

struct MHD_Daemon;
struct MHD_Connection;

namespace kv::file_storage {

class ConnectionDeadlines;
class ObjectReader;

struct ServerLimits {
    // Memory per connection; the request line and headers must fit in about half of it.
    size_t connectionMemoryBytes = 32 * 1024;
    // From the request line to the end of the headers.
    std::chrono::milliseconds requestTimeout{10'000};
    // Before a new connection, or a kept-alive one, starts its next request.
    std::chrono::milliseconds idleTimeout{5'000};
    // Beyond it, a new connection ends the oldest one whose request is unfinished, or is closed
    // at once when there is none; well before the process runs out of descriptors.
    unsigned maxConnections = 256;
};

class DownloadServer {
public:
    // The metadata to serve from, asked on the server's threads; null while there is none.
    using ReaderSource = std::function<std::shared_ptr<ObjectReader>()>;

    explicit DownloadServer(ReaderSource readers, ServerLimits limits = {});
    // Closes every connection and ends the server's threads.
    ~DownloadServer();
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port): the bound port, or why it cannot.
    std::variant<quint16, QString> listen(quint16 port);

    // How many download tokens were compared; every answer to a well-formed URL costs one.
    quint64 tokenComparisons() const { return m_tokenComparisons.load(); }

private:
    struct Callbacks;

    // Queues the answer to one request; false when the connection must be dropped.
    bool answer(MHD_Connection* connection, const char* method, const QByteArray& rawUri);

    ReaderSource m_readers;
    ServerLimits m_limits;
    quint16 m_port = 0;
    std::unique_ptr<ConnectionDeadlines> m_deadlines;
    MHD_Daemon* m_daemon = nullptr;
    std::atomic<quint64> m_tokenComparisons = 0;
};

} // namespace kv::file_storage
