// A bare HTTP/1.1 client on a loopback socket, for tests that must send what no well-behaved
// client sends (huge or slow headers, foreign Host names, idle connections). Every wait is
// bounded by a deadline.
#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::test {

struct RawResponse {
    int status = 0;
    // Names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
    // Everything as received, for comparing two answers.
    std::string raw;

    std::string header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class RawConnection {
public:
    using Clock = std::chrono::steady_clock;

    explicit RawConnection(quint16 port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~RawConnection()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isConnected() const { return m_socket >= 0; }

    // False once the server has ended the connection (or nothing could be sent for a while).
    bool send(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        const auto deadline = Clock::now() + limit;
        while (!bytes.empty()) {
            if (!waitFor(POLLOUT, deadline))
                return false;
            const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (sent <= 0)
                return false;
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }

    // One whole response (its body by Content-Length; none for a HEAD request), or none when the
    // connection ends or the time is up first.
    std::optional<RawResponse> readResponse(bool head = false, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const auto deadline = Clock::now() + limit;
        size_t headerEnd = std::string::npos;
        while ((headerEnd = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!receiveMore(deadline))
                return std::nullopt;
        }
        RawResponse response;
        const std::string head_ = m_buffer.substr(0, headerEnd);
        size_t lineEnd = head_.find("\r\n");
        const std::string statusLine = head_.substr(0, lineEnd);
        if (statusLine.size() < 12 || statusLine.compare(0, 5, "HTTP/") != 0)
            return std::nullopt;
        response.status = std::stoi(statusLine.substr(9, 3));
        while (lineEnd != std::string::npos && lineEnd < head_.size()) {
            const size_t next = head_.find("\r\n", lineEnd + 2);
            const std::string line = head_.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                const size_t valueStart = line.find_first_not_of(' ', colon + 1);
                response.headers[name] = valueStart == std::string::npos ? std::string() : line.substr(valueStart);
            }
            lineEnd = next;
        }
        const std::string length = response.header("content-length");
        const size_t bodyLength = head || length.empty() ? 0 : size_t(std::stoull(length));
        while (m_buffer.size() < headerEnd + 4 + bodyLength) {
            if (!receiveMore(deadline))
                return std::nullopt;
        }
        response.raw = m_buffer.substr(0, headerEnd + 4 + bodyLength);
        response.body = response.raw.substr(headerEnd + 4);
        m_buffer.erase(0, response.raw.size());
        return response;
    }

    // True when the server ends the connection within the limit; whatever it sends is dropped.
    bool endsWithin(std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (receiveMore(deadline))
            m_buffer.clear();
        return m_ended;
    }

private:
    bool waitFor(short events, Clock::time_point deadline)
    {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd entry{m_socket, events, 0};
            const int ready = ::poll(&entry, 1, int(left.count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    // Appends what arrives; false when the connection ended (m_ended) or the time is up.
    bool receiveMore(Clock::time_point deadline)
    {
        if (m_ended || !waitFor(POLLIN, deadline))
            return false;
        char chunk[64 * 1024];
        const ssize_t received = ::recv(m_socket, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (received > 0) {
            m_buffer.append(chunk, size_t(received));
            return true;
        }
        if (received < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        m_ended = true;
        return false;
    }

    int m_socket = -1;
    std::string m_buffer;
    bool m_ended = false;
};

// The request target of a download URL: what follows "http://127.0.0.1:<port>".
inline std::string requestTarget(const QString& url)
{
    return url.mid(url.indexOf(QLatin1Char('/'), qsizetype(sizeof("http://") - 1))).toStdString();
}

// A GET (or another method) of a request target with the given Host header; none leaves it out.
inline std::string rawRequest(const std::string& target, const std::optional<std::string>& host,
                              const std::string& method = "GET", const std::string& extraHeaders = {})
{
    std::string request = method + " " + target + " HTTP/1.1\r\n";
    if (host)
        request += "Host: " + *host + "\r\n";
    return request + extraHeaders + "\r\n";
}

} // namespace kv::test
