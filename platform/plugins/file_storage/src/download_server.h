// Serves download URLs on the loopback interface:
// http://127.0.0.1:<port>/v0/b/<bucket>/o/<percent-encoded path>?alt=media&token=<token>
// answers the object's bytes with its content type; a wrong or missing token, an unknown object
// or a malformed path gets nothing.
#pragma once

#include <QHttpServer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::file_storage {

class ObjectStore;

class DownloadServer {
public:
    // The store of the moment, or null while the cloud app is not set up.
    using StoreProvider = std::function<std::shared_ptr<ObjectStore>()>;

    explicit DownloadServer(StoreProvider provider);
    // Listens on 127.0.0.1 (port 0: any free port); the bound port, or none when it is taken.
    std::optional<quint16> listen(quint16 port);

private:
    void serve(const QHttpServerRequest& request, QHttpServerResponder&& responder) const;

    StoreProvider m_provider;
    QHttpServer m_server;
    quint16 m_port = 0;
};

} // namespace kv::file_storage
