#include "download_server.h"

#include "byte_range.h"
#include "connection_deadlines.h"
#include "kavisto/channels/log_categories.h"
#include "object_reader.h"
#include "storage_error.h"
#include "token_check.h"

#include "kavisto/channels/storage_types.h"

#include <QFile>

#include <microhttpd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::file_storage {

namespace {

// Each thread serves many connections; a flood costs them memory, not threads.
constexpr unsigned kServerThreads = 4;

// What MHD keeps for one request: the request target exactly as sent (MHD decodes its own copy),
// and how far the request has come.
struct RequestState {
    QByteArray rawUri;
    bool headersSeen = false;
    bool answered = false;
};

bool isDownloadMethod(const char* method)
{
    return std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 || std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
}

MHD_Result queue(MHD_Connection* connection, unsigned status, MHD_Response* response)
{
    if (!response)
        return MHD_NO;
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Response* emptyResponse()
{
    return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
}

MHD_Response* withHeader(MHD_Response* response, const char* name, const QByteArray& value)
{
    if (response)
        MHD_add_response_header(response, name, value.constData());
    return response;
}

// Every refusal looks the same but for its status, so a wrong token and an unknown object
// cannot be told apart.
MHD_Result refuse(MHD_Connection* connection, unsigned status)
{
    return queue(connection, status, emptyResponse());
}

bool hasBody(MHD_Connection* connection)
{
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length && std::strcmp(length, "0") != 0)
        || MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
}

// The server's own address, or localhost, with its port: other names reach it only through a
// resolver that was turned against us.
bool isOwnHost(const char* host, quint16 port)
{
    if (!host)
        return false;
    const QByteArray given = QByteArray(host).toLower();
    const QByteArray suffix = ':' + QByteArray::number(port);
    return given == "127.0.0.1" + suffix || given == "localhost" + suffix;
}

std::string_view headerValue(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? std::string_view(value) : std::string_view();
}

// The object's bytes, or the requested part of them.
MHD_Result serveFile(MHD_Connection* connection, int fd, qint64 size, const QByteArray& contentType)
{
    // A client that checks the file has not changed sends If-Range; we cannot tell, so it gets
    // the whole file, which is always a correct answer.
    const std::string_view range = headerValue(connection, MHD_HTTP_HEADER_IF_RANGE).empty()
                                       ? headerValue(connection, MHD_HTTP_HEADER_RANGE)
                                       : std::string_view();
    const ByteRange part = requestedRange(range, size);
    if (part.kind == ByteRange::Kind::unsatisfiable) {
        ::close(fd);
        return queue(connection, MHD_HTTP_RANGE_NOT_SATISFIABLE,
                     withHeader(emptyResponse(), MHD_HTTP_HEADER_CONTENT_RANGE, "bytes */" + QByteArray::number(size)));
    }
    const qint64 offset = part.kind == ByteRange::Kind::part ? part.offset : 0;
    const qint64 length = part.kind == ByteRange::Kind::part ? part.length : size;
    MHD_Response* response = nullptr;
    if (length == 0) {
        ::close(fd);
        response = emptyResponse();
    } else {
        // The response owns the descriptor from here and closes it.
        response = MHD_create_response_from_fd_at_offset64(uint64_t(length), fd, uint64_t(offset));
        if (!response)
            ::close(fd);
    }
    withHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    withHeader(response, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (part.kind == ByteRange::Kind::whole)
        return queue(connection, MHD_HTTP_OK, response);
    const QByteArray contentRange = "bytes " + QByteArray::number(offset) + '-' + QByteArray::number(offset + length - 1)
        + '/' + QByteArray::number(size);
    return queue(connection, MHD_HTTP_PARTIAL_CONTENT, withHeader(response, MHD_HTTP_HEADER_CONTENT_RANGE, contentRange));
}

} // namespace

// MHD calls these on its threads with the server as closure.
struct DownloadServer::Callbacks {
    static void* requestStarted(void* server, const char* uri, MHD_Connection* connection)
    {
        static_cast<DownloadServer*>(server)->m_deadlines->requestStarted(connection);
        return new RequestState{QByteArray(uri)};
    }

    // Called once the headers are in, then for each piece of a body, then once the request is
    // complete. MHD takes an answer right after the headers or at the end; one queued after the
    // headers closes the connection once it is sent.
    static MHD_Result request(void* server, MHD_Connection* connection, const char*, const char* method, const char*,
                              const char*, size_t* uploadSize, void** context)
    {
        auto* state = static_cast<RequestState*>(*context);
        if (!state)
            return MHD_NO;
        auto* self = static_cast<DownloadServer*>(server);
        // A body is never needed: whatever MHD reads of one is dropped.
        *uploadSize = 0;
        if (state->answered)
            return MHD_YES;
        if (!state->headersSeen) {
            state->headersSeen = true;
            self->m_deadlines->requestReceived(connection);
            // A download is answered once the request is complete; anything else at once.
            if (isDownloadMethod(method) && !hasBody(connection))
                return MHD_YES;
            state->answered = true;
            if (isDownloadMethod(method))
                return refuse(connection, MHD_HTTP_BAD_REQUEST);
        }
        state->answered = true;
        return self->answer(connection, method, state->rawUri) ? MHD_YES : MHD_NO;
    }

    static void requestFinished(void* server, MHD_Connection* connection, void** context, MHD_RequestTerminationCode)
    {
        delete static_cast<RequestState*>(*context);
        *context = nullptr;
        static_cast<DownloadServer*>(server)->m_deadlines->requestFinished(connection);
    }

    static void connection(void* server, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode change)
    {
        ConnectionDeadlines& deadlines = *static_cast<DownloadServer*>(server)->m_deadlines;
        if (change == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            deadlines.opened(connection, info ? info->connect_fd : -1);
        } else {
            deadlines.closed(connection);
        }
    }
};

DownloadServer::DownloadServer(ReaderSource readers, ServerLimits limits)
    : m_readers(std::move(readers))
    , m_limits(limits)
    , m_deadlines(std::make_unique<ConnectionDeadlines>(limits.idleTimeout, limits.requestTimeout, limits.maxConnections))
{
}

DownloadServer::~DownloadServer()
{
    if (m_daemon)
        MHD_stop_daemon(m_daemon);
}

std::variant<quint16, QString> DownloadServer::listen(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // MHD's own inactivity timeout (whole seconds) only ends a stalled answer; the deadlines
    // above end slow and idle requests more precisely.
    const auto slowest = std::max(m_limits.idleTimeout, m_limits.requestTimeout);
    const unsigned stallSeconds = unsigned(std::max<qint64>(1, (slowest.count() + 999) / 1000));
    // The deadlines keep the open connections within the cap; above it, MHD takes on the
    // connections that are already cut but not yet closed, and a newcomer that makes room.
    const unsigned closingRoom = std::max(16u, m_limits.maxConnections / 4);
    errno = 0;
    m_daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC, port, nullptr,
        nullptr, &Callbacks::request, this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_THREAD_POOL_SIZE, kServerThreads,
        MHD_OPTION_CONNECTION_LIMIT, m_limits.maxConnections + closingRoom,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_limits.connectionMemoryBytes,
        MHD_OPTION_CONNECTION_TIMEOUT, stallSeconds,
        MHD_OPTION_THREAD_STACK_SIZE, size_t(512 * 1024),
        MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::requestStarted, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::requestFinished, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connection, this,
        MHD_OPTION_END);
    if (!m_daemon) {
        const int reason = errno;
        if (reason == EADDRINUSE)
            return QStringLiteral("another program is listening on 127.0.0.1:%1").arg(port);
        return QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
            .arg(port)
            .arg(reason ? QString::fromLocal8Bit(std::strerror(reason)) : QStringLiteral("the server did not start"));
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : port;
    return m_port;
}

bool DownloadServer::answer(MHD_Connection* connection, const char* method, const QByteArray& rawUri)
{
    if (!isOwnHost(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST), m_port))
        return refuse(connection, MHD_HTTP_MISDIRECTED_REQUEST) == MHD_YES;
    if (!isDownloadMethod(method))
        return queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, withHeader(emptyResponse(), MHD_HTTP_HEADER_ALLOW, "GET, HEAD"))
            == MHD_YES;
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(m_port) + QString::fromUtf8(rawUri);
    const auto parsed = storage_wire::parseDownloadUrl(url);
    if (std::holds_alternative<QString>(parsed))
        return refuse(connection, MHD_HTTP_BAD_REQUEST) == MHD_YES;
    const auto& parts = std::get<storage_wire::DownloadUrlParts>(parsed);

    const std::shared_ptr<ObjectReader> reader = m_readers();
    if (!reader)
        return refuse(connection, MHD_HTTP_SERVICE_UNAVAILABLE) == MHD_YES;
    ServedObject object;
    try {
        object = reader->lookUp(parts.bucket, parts.path);
    } catch (const StorageError& error) {
        qCWarning(lcStore).noquote() << "file_storage: download lookup failed:" << error.message();
        return refuse(connection, MHD_HTTP_INTERNAL_SERVER_ERROR) == MHD_YES;
    }
    // An unknown object takes the same comparison as a known one.
    ++m_tokenComparisons;
    if (!tokenMatches(object.isKnown() ? std::optional(object.token) : std::nullopt, parts.token.toLatin1()))
        return refuse(connection, MHD_HTTP_NOT_FOUND) == MHD_YES;

    const int fd = ::open(QFile::encodeName(object.filePath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return refuse(connection, MHD_HTTP_NOT_FOUND) == MHD_YES;
    }
    return serveFile(connection, fd, qint64(status.st_size), object.contentType) == MHD_YES;
}

} // namespace kv::file_storage
