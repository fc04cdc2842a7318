// Tests against the real file store: the shared engine with the download server on a free
// loopback port, the default app initialised once, and a folder of its own per test.
#pragma once

#include "core/cloud/cloud_app.h"
#include "core/cloud/storage.h"
#include "kavisto/plugins/cloud_core_state.h"
#include "kavisto/plugins/file_storage.h"
#include "test_await.h"
#include "test_engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoroNetworkReply>

#include <gtest/gtest.h>

#include <string>

namespace kv::test {

struct HttpAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Test programs run side by side; each takes a free port.
        plugins::setFileStorageServerPortForTesting(0);
        TestEngine::shared();
        if (!cloud::CloudApp::isInitialized())
            await(cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings()));
    }

    // A folder of the bucket that no other test uses.
    cloud::StorageReference folder() const
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return storage.ref(QString::fromStdString(std::string(info->test_suite_name()) + "_" + info->name())
                               .replace(QLatin1Char('/'), QLatin1Char('_')));
    }

    QString writeLocalFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = local.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    static QByteArray patternBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 31 + i / 251) & 0xff);
        return bytes;
    }

    static QString dataRoot() { return cloud::CloudCoreState::instance().dataRoot().value_or(QString()); }
    static QString uploadsFolder() { return dataRoot() + QStringLiteral("/storage-uploads"); }
    QString objectFile(const QString& path) const
    {
        return dataRoot() + QStringLiteral("/storage/") + storage.bucket() + QLatin1Char('/') + path;
    }

    static QCoro::Task<HttpAnswer> fetch(QString url)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkReply* reply = co_await manager.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
        HttpAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.body = reply->readAll();
        reply->deleteLater();
        co_return answer;
    }

    // The code of the StorageException the task throws, or "" when it succeeds.
    template <class T>
    static QString errorCode(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const cloud::StorageException& e) {
            return e.code();
        }
        return {};
    }

    cloud::Storage storage = cloud::Storage::instance();
    QTemporaryDir local;
};

} // namespace kv::test
