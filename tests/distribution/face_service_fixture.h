// A stand-in for the outside face recognition service: an HTTP server on 127.0.0.1 that
// records each request and gives the answer the test set.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>

namespace kv::test {

class FaceServiceStandIn {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body = R"({"success": true, "total_images": 1, "results": []})";
    };

    FaceServiceStandIn()
    {
        // Reads the answer when a request arrives, so a test may replace it after construction.
        // The handler runs from the event loop, so a caller has to keep that loop turning to get a
        // reply.
        m_server.route(QStringLiteral("/v1/face-recognition/"), [this](const QHttpServerRequest& request) {
            ++requests;
            lastBody = request.body();
            lastMethod = request.method();
            lastContentType = request.value("Content-Type");
            return QHttpServerResponse(answer.contentType, answer.body,
                                       QHttpServerResponder::StatusCode(answer.status));
        });
        // Port 0 lets the system pick a free port, so several servers can run at once. A failed
        // listen returns 0, which is what listening() reports.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString endpoint() const
    {
        return QStringLiteral("http://127.0.0.1:%1/v1/face-recognition/").arg(m_port);
    }
    bool listening() const { return m_port != 0; }

    // An endpoint where nothing listens.
    static QString closedEndpoint()
    {
        // Takes a free port from the system and closes it again, so a request to the returned
        // address finds no listener and the code under test meets a failed connection.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/v1/face-recognition/").arg(port);
    }

    Answer answer;
    int requests = 0;
    QByteArray lastBody;
    QByteArray lastContentType;
    QHttpServerRequest::Method lastMethod = QHttpServerRequest::Method::Unknown;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

} // namespace kv::test
