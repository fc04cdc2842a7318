// Album tests run against the real embedded store of this test program's private folder, with
// the download server on a free loopback port. Each test works in a project of its own.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/cloud/value_fields.h"
#include "core/cloud/write_batch.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "kavisto/plugins/file_storage.h"
#include "test_await.h"
#include "test_cloud.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this through the namespace of the argument's type. QString is global, so the
// function has to stay outside `kv::test`; with it, failed comparisons print the text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kv::test {

// The pauses of a generation, answered at once and recorded.
class RecordedPauses {
public:
    // The returned function shares ownership of the list instead of pointing at this object, so
    // its copies all record into the same list and it stays valid even if this object goes first.
    core::Sleep sleep()
    {
        return [waits = m_waits](std::chrono::milliseconds wait) {
            waits->push_back(wait);
            return done();
        };
    }
    const std::vector<std::chrono::milliseconds>& waits() const { return *m_waits; }

private:
    // A coroutine that ends at once, so whoever awaits the pause goes on without losing real time.
    static QCoro::Task<void> done() { co_return; }
    std::shared_ptr<std::vector<std::chrono::milliseconds>> m_waits =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
};

// A picture with a coloured middle, so bands and crops show.
inline QByteArray pictureBytes(QSize size, const char* format = "JPEG")
{
    // The whole area gets one plain colour. JPEG is lossy, so a test reading pixels back should
    // allow for small differences.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// The URL is taken by value because the coroutine is suspended while the reply runs, and a
// reference to the caller's string could be gone by then. An error is not reported: the result is
// whatever body arrived, possibly empty.
inline QCoro::Task<QByteArray> fetchBytes(QString url)
{
    QNetworkAccessManager client;
    // Keeps a configured proxy from catching requests to the loopback server.
    client.setProxy(QNetworkProxy::NoProxy);
    // Declared after `client`, so the reply is destroyed before its manager.
    std::unique_ptr<QNetworkReply> reply(client.get(QNetworkRequest(QUrl(url))));
    co_await qCoro(reply.get()).waitForFinished();
    co_return reply->readAll();
}

class AlbumTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Port 0 lets the system choose a free one. It is set before the cloud starts, so that the
        // choice is in place by then.
        plugins::setFileStorageServerPortForTesting(0);
        startSharedCloud();
    }

    cloud::Firestore firestore = cloud::Firestore::instance();
    cloud::Storage storage = cloud::Storage::instance();
    RecordedPauses pauses;
    // Built from the three members above, so their order of declaration matters. They are created
    // for each test, after `SetUpTestSuite` has started the cloud.
    digital_album::DigitalAlbumRemoteDatasource store{firestore, storage, pauses.sleep()};
    // The first twelve hexadecimal digits of a random UUID, without braces or dashes, keep the
    // projects of different tests apart in the shared store.
    const QString projectId = QStringLiteral("proj") + QUuid::createUuid().toString(QUuid::Id128).left(12);

    QString albumFolder(const QString& albumId) const
    {
        return QStringLiteral("projects/") + projectId + QStringLiteral("/albums/") + albumId + QLatin1Char('/');
    }

    // Stores the bytes under the path and answers their download URL.
    QString stored(const QString& path, const QByteArray& bytes)
    {
        const cloud::StorageReference ref = storage.ref(path);
        // The upload is awaited to its end, since the download URL is asked for right after it.
        await(ref.putData(bytes).result());
        return await(ref.getDownloadURL());
    }

    bool objectExists(const QString& path)
    {
        try {
            await(storage.ref(path).getMetadata());
            return true;
        } catch (const cloud::StorageException&) {
            // Any storage error reads as absent, not just a missing object; other exceptions reach
            // the test.
            return false;
        }
    }

    QStringList objectNames(const QString& folder)
    {
        QStringList names;
        for (const cloud::StorageReference& item : await(storage.ref(folder).listAll()).items)
            names << item.name();
        // Sorted so that tests can compare names without relying on the order of the listing.
        names.sort();
        return names;
    }

    digital_album::DigitalAlbumModel createAlbum(const QString& name = QStringLiteral("Wedding"))
    {
        const auto created = await(store.createAlbum(projectId, name, std::nullopt));
        // GoogleTest's fatal assertions need a function returning void, so a failure is thrown
        // instead. That ends the calling test before it works with an album that does not exist.
        if (created.isFailure())
            throw std::runtime_error(created.failure()->message().toStdString());
        return created.value();
    }

    digital_album::DigitalAlbumModel addPage(const QString& albumId, const QString& imageUrl, int64_t order,
                                             std::optional<QString> thumbnailUrl = std::nullopt)
    {
        // The file name follows from the order: order 3 gives `page_3`.
        const auto added = await(store.addPageToAlbum({.albumId = albumId,
                                                       .imageUrl = imageUrl,
                                                       .thumbnailUrl = thumbnailUrl,
                                                       .order = order,
                                                       .fileName = QStringLiteral("page_%1").arg(order),
                                                       .fileSizeBytes = 100}));
        if (added.isFailure())
            throw std::runtime_error(added.failure()->message().toStdString());
        return added.value();
    }

    cloud::DocumentSnapshot albumDocument(const QString& albumId)
    {
        return await(firestore.collection(QStringLiteral("digital_albums")).doc(albumId).get());
    }

    // Page ids of the album document's array, in order.
    QStringList arrayIds(const QString& albumId)
    {
        QStringList ids;
        const Value array = albumDocument(albumId).get(QStringLiteral("pages"));
        // An element without an id adds an empty string instead of being left out, so length and
        // positions still match the array.
        for (const Value& element : array.toList())
            ids << cloud::fieldString(element.toMap(), QStringLiteral("id")).value_or(QString());
        return ids;
    }

    // Page ids of the page documents, by their order.
    QStringList documentIds(const QString& albumId)
    {
        // Read from the page documents themselves, so comparing with `arrayIds` shows whether both
        // records of the order agree.
        QStringList ids;
        const auto pages = await(firestore.collection(QStringLiteral("digital_albums/") + albumId + QStringLiteral("/pages"))
                                     .orderBy(QStringLiteral("order"))
                                     .get());
        for (const cloud::DocumentSnapshot& page : pages.docs())
            ids << page.id();
        return ids;
    }

    static QStringList idsOf(const digital_album::DigitalAlbumEntity& album)
    {
        QStringList ids;
        for (const auto& page : album.pageList())
            ids << page.id;
        return ids;
    }
};

} // namespace kv::test
