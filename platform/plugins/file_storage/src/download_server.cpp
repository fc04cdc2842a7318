#include "download_server.h"

#include "object_store.h"
#include "storage_error.h"

#include "kavisto/channels/storage_types.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrl>

#include <sodium.h>

namespace kv::file_storage {

namespace {

using Status = QHttpServerResponder::StatusCode;

bool sameToken(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return x.size() == y.size() && !x.isEmpty() && sodium_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

void refuse(QHttpServerResponder& responder, Status status)
{
    responder.write(QByteArray(), QByteArrayLiteral("text/plain"), status);
}

} // namespace

DownloadServer::DownloadServer(StoreProvider provider) : m_provider(std::move(provider))
{
    // The router matches on the decoded path: a QString argument stops at "/", a QUrl argument
    // takes the rest. Both are only used to match; the raw URL is checked again below.
    m_server.route(QStringLiteral("/v0/b/<arg>/o/<arg>"),
                   [this](const QString&, const QUrl&, const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                       serve(request, std::move(responder));
                   });
    m_server.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        refuse(responder, Status::NotFound);
    });
}

std::optional<quint16> DownloadServer::listen(quint16 port)
{
    const quint16 bound = m_server.listen(QHostAddress::LocalHost, port);
    if (bound == 0)
        return std::nullopt;
    m_port = bound;
    return bound;
}

void DownloadServer::serve(const QHttpServerRequest& request, QHttpServerResponder&& responder) const
{
    if (request.method() != QHttpServerRequest::Method::Get) {
        refuse(responder, Status::MethodNotAllowed);
        return;
    }
    const QUrl url = request.url();
    QString raw = QStringLiteral("http://127.0.0.1:%1").arg(m_port) + url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        raw += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    const auto parsed = storage_wire::parseDownloadUrl(raw);
    if (std::holds_alternative<QString>(parsed)) {
        refuse(responder, Status::BadRequest);
        return;
    }
    const auto& parts = std::get<storage_wire::DownloadUrlParts>(parsed);
    const auto store = m_provider();
    if (!store) {
        refuse(responder, Status::ServiceUnavailable);
        return;
    }
    std::optional<StoredObject> object;
    try {
        object = store->find(parts.bucket, parts.path);
    } catch (const StorageError& error) {
        qWarning().noquote() << "file_storage: download lookup failed:" << error.message();
        refuse(responder, Status::InternalServerError);
        return;
    }
    // Unknown object and wrong token answer alike, so the URL space cannot be probed.
    if (!object || !sameToken(object->token, parts.token)) {
        refuse(responder, Status::NotFound);
        return;
    }
    auto* file = new QFile(object->filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        refuse(responder, Status::NotFound);
        return;
    }
    responder.write(file, object->metadata.contentType.toUtf8());
}

} // namespace kv::file_storage
