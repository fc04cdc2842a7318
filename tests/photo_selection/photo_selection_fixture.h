// Photo-selection tests run against the real embedded store and file storage of this test
// program's private folders.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/cloud/value_fields.h"
#include "core/platform/standard_directories.h"
#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"
#include "test_await.h"
#include "test_cloud.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace kv::photo_selection {

// Readable failure messages.
inline void PrintTo(const LocalObjectModel& node, std::ostream* out)
{
    *out << node.toString().toStdString();
}
// GoogleTest finds PrintTo through the argument's namespace, so these overloads have to stay in
// the namespace of the models.
inline void PrintTo(const RemoteObjectModel& node, std::ostream* out)
{
    *out << node.toString().toStdString();
}
inline void PrintTo(const PhotoSelectionProjectEnity& project, std::ostream* out)
{
    *out << project.toString().toStdString();
}

} // namespace kv::photo_selection

namespace kv::test {

// Base for the photo-selection tests, with builders for tree nodes and helpers for documents,
// files and stored objects. The store is shared between tests and not emptied here, so a test
// keeps apart from the others by using ids from uniqueId().
class PhotoSelectionTest : public ::testing::Test {
protected:
    using LocalObjectEntity = photo_selection::LocalObjectEntity;
    using LocalObjectList = photo_selection::LocalObjectList;
    using RemoteObjectEntity = photo_selection::RemoteObjectEntity;
    using RemoteObjectList = photo_selection::RemoteObjectList;

    // Runs once per suite, before the first test object is built, so the store is up when the db
    // member below is initialised.
    static void SetUpTestSuite() { startSharedCloud(); }

    // Joins the prefix and a running number padded to six digits: the first call gives 17000000
    // and the 43rd gives 17000042. The counter is shared by all prefixes and lasts for the whole
    // process.
    static QString uniqueId(const QString& prefix = QStringLiteral("17"))
    {
        static QAtomicInt counter;
        return QStringLiteral("%1%2").arg(prefix).arg(counter.fetchAndAddRelaxed(1), 6, 10, QLatin1Char('0'));
    }

    static core::DateTime at(int64_t millis) { return core::DateTime::fromMillisecondsSinceEpoch(millis); }

    // Size, type and times are fixed, so two calls with the same arguments build equal nodes. No
    // child list at all marks a file, whereas a folder has a list even when it is empty.
    static LocalObjectEntity rawFile(const QString& id, const QString& name, const QString& path = {})
    {
        return LocalObjectEntity(
            id, name, 2048.0, QStringLiteral(".jpg"), std::nullopt, path, at(1700000000000), at(1700000000500));
    }
    static LocalObjectEntity rawFolder(
        const QString& id, const QString& name, LocalObjectList children, const QString& path = {})
    {
        return LocalObjectEntity(
            id, name, 0.0, QStringLiteral("folder"), std::move(children), path, at(1700000000000), at(1700000000500));
    }
    // Without a url the entry has none, and the status is NS unless the test passes another one.
    static RemoteObjectEntity remoteFile(const QString& id, const QString& name, std::optional<QString> url = {},
        const QString& status = QStringLiteral("NS"))
    {
        return RemoteObjectEntity(
            id, name, QStringLiteral(".jpg"), std::move(url), at(1700000000000), status, std::nullopt);
    }
    static RemoteObjectEntity remoteFolder(
        const QString& id, const QString& name, RemoteObjectList children, const QString& status = QStringLiteral("NS"))
    {
        return RemoteObjectEntity(
            id, name, QStringLiteral("folder"), std::nullopt, at(1700000000000), status, std::move(children));
    }

    cloud::DocumentReference documentOf(const QString& projectId) const
    {
        return db.doc(QStringLiteral("photo_selection/") + projectId);
    }
    cloud::Fields readDocument(const QString& projectId) const { return await(documentOf(projectId).get()).data(); }
    void writeDocument(const QString& projectId, const cloud::Fields& fields) const
    {
        await(documentOf(projectId).set(fields));
    }
    // A stored tree field as maps.
    ValueList storedTree(const QString& projectId, const QString& field) const
    {
        // A field that yields no list gives an empty list, so this helper cannot tell a missing
        // tree from an empty one.
        return cloud::fieldList(readDocument(projectId), field).value_or(ValueList());
    }
    // Works for local and remote lists alike, since it needs nothing but toMap() on the nodes.
    template <class List> static ValueList mapsOf(const List& nodes)
    {
        ValueList maps;
        for (const auto& node : nodes)
            maps.emplace_back(node.toMap());
        return maps;
    }

    // Writes the bytes at the path, making its folders; answers the path.
    static QString writeAt(const QString& path, const QByteArray& bytes)
    {
        // QFile does not create missing folders, so opening the file would fail without this.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // ASSERT_TRUE cannot be used in a function that returns a value. A failed open is recorded
        // and the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // A file with these bytes under the private home folder.
    static QString writeFile(const QString& relativePath, const QByteArray& bytes)
    {
        return writeAt(QDir::home().filePath(QStringLiteral("files/") + relativePath), bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened gives empty bytes, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file below the folder (hidden ones too), as sorted relative paths.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order; sorting lets callers compare with a fixed list. Folders
        // are not listed, so an empty folder gives an empty result.
        files.sort();
        return files;
    }

    // Returns the metadata of a stored object, or nothing when the storage throws. Any
    // StorageException ends up as nothing, not just a missing object.
    static std::optional<cloud::FullMetadata> objectAt(const QString& path)
    {
        try {
            return await(cloud::Storage::instance().ref(path).getMetadata());
        } catch (const cloud::StorageException&) {
            return std::nullopt;
        }
    }

    // Text to stream after an assertion. It checks for failure first, so it can be called on a
    // successful result too and then gives an empty string.
    static QString failureOf(const auto& result)
    {
        return result.isFailure() ? result.failure()->message() : QString();
    }

    cloud::Firestore db = cloud::Firestore::instance();
    photo_selection::PhotoSelectionRemoteDatasource datasource;
};

} // namespace kv::test
