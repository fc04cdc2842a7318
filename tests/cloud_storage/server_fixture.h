// The download server on its own: a store in a temporary folder, a reader of its metadata and a
// server on a free loopback port, spoken to over raw sockets.
#pragma once

#include "download_server.h"
#include "object_reader.h"
#include "object_store.h"
#include "raw_http.h"
#include "upload_job.h"

#include "kavisto/channels/storage_types.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kv::test {

class ServerTest : public ::testing::Test {
protected:
    void startServer(file_storage::ServerLimits limits = {})
    {
        server = std::make_unique<file_storage::DownloadServer>([readers = reader]() { return readers; }, limits);
        const auto bound = server->listen(0);
        ASSERT_TRUE(std::holds_alternative<quint16>(bound)) << std::get<QString>(bound).toStdString();
        port = std::get<quint16>(bound);
    }

    // Stores the bytes as an object of the bucket "bkt"; its download token.
    std::string put(const QString& path, const QByteArray& bytes, const QString& contentType = QStringLiteral("image/jpeg"))
    {
        file_storage::UploadRequest request;
        request.bucket = QStringLiteral("bkt");
        request.path = path;
        request.data = bytes;
        request.contentType = contentType;
        const std::atomic<bool> cancel = false;
        file_storage::StagedUpload staged = file_storage::stageUpload(*store, request, cancel, [](qint64, qint64) {});
        file_storage::commitUpload(*store, request, staged, cancel);
        return store->get(request.bucket, path).token.toStdString();
    }

    static std::string target(const QString& path, const std::string& token)
    {
        return "/v0/b/bkt/o/" + QUrl::toPercentEncoding(path).toStdString() + "?alt=media&token=" + token;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // One request on a fresh connection.
    std::optional<RawResponse> fetch(const std::string& request, bool head = false)
    {
        RawConnection connection(port);
        if (!connection.send(request))
            return std::nullopt;
        return connection.readResponse(head);
    }

    QTemporaryDir root;
    std::unique_ptr<file_storage::ObjectStore> store = std::make_unique<file_storage::ObjectStore>(root.path());
    std::shared_ptr<file_storage::ObjectReader> reader = std::make_shared<file_storage::ObjectReader>(root.path());
    std::unique_ptr<file_storage::DownloadServer> server;
    quint16 port = 0;
};

} // namespace kv::test
