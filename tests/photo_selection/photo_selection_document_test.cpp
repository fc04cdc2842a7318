/*
 * Opens photo-selection projects through the remote data source and compares the answer with the
 * document left in the store. A first open takes the name from the projects collection and creates
 * a document with a new pin; later opens read that document back. The tests cover this path, two
 * first opens that overlap, projects without a usable name, and trees with a value of the wrong
 * type. HeldDatasource pauses one open halfway so that the overlap happens in a fixed order.
 */
#include "photo_selection_fixture.h"

#include "core/models/project_model.h"

#include "test_gate.h"

#include <QRegularExpression>
#include <QTest>

namespace kv::test {
namespace {

// Holds its first open between reading the missing document and creating it.
class HeldDatasource : public photo_selection::PhotoSelectionRemoteDatasource {
public:
    Gate gate;
    // Tells the test that the open has got as far as the name lookup and is waiting there.
    bool reachedName = false;

protected:
    QCoro::Task<QString> projectName(QString projectId) override
    {
        // Set before the wait; if it came after, the test would poll for a flag that cannot change
        // until it opens the gate itself.
        reachedName = true;
        co_await gate.wait();
        co_return co_await PhotoSelectionRemoteDatasource::projectName(projectId);
    }
};

class PhotoSelectionDocumentTest : public PhotoSelectionTest {
protected:
    // Stores an ordinary project under projects/, where a first open looks up the name, and
    // returns its id. No photo-selection document is made.
    QString storeProject(const QString& name)
    {
        const QString id = uniqueId();
        const auto now = core::DateTime::now();
        await(db.doc(QStringLiteral("projects/") + id).set(core::ProjectModel(id, name, QString(), now, now).toMap()));
        return id;
    }
    // Keeps the stored order, so a comparison checks the order of the fields as well as their
    // names.
    static QStringList keysOf(const cloud::Fields& fields)
    {
        QStringList keys;
        for (const auto& [key, value] : fields)
            keys << key.toString();
        return keys;
    }
};

TEST_F(PhotoSelectionDocumentTest, FirstOpenCreatesExactlyIdPinAndName)
{
    const QString id = storeProject(QStringLiteral("Wedding"));
    const auto result = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();

    const cloud::Fields stored = readDocument(id);
    // The empty trees and the export path are not written on creation; the model below fills them
    // in as empty values.
    EXPECT_EQ(keysOf(stored), (QStringList{"id", "pin", "name"}));
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("id")), id);
    EXPECT_EQ(cloud::fieldString(stored, QStringLiteral("name")), QStringLiteral("Wedding"));
    const QString pin = cloud::fieldString(stored, QStringLiteral("pin")).value_or(QString());
    // Six digits without a leading zero, so from 100000 to 999999.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(pin).hasMatch()) << pin.toStdString();

    const auto& project = result.value();
    EXPECT_EQ(
        project, photo_selection::PhotoSelectionProjectModel(id, QStringLiteral("Wedding"), {}, {}, QString(), pin));

    // Opening again keeps the document as it is, even after the project was renamed.
    await(db.doc(QStringLiteral("projects/") + id).update(cloud::makeFields({{"name", "Renamed"}})));
    // The result must equal the first one in full: the name stays Wedding and the pin is not drawn
    // again.
    const auto again = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(again.isValue());
    EXPECT_EQ(again.value(), project);
}

TEST_F(PhotoSelectionDocumentTest, OverlappingFirstOpensMakeOneDocumentWithOnePin)
{
    const QString id = storeProject(QStringLiteral("Both"));
    // The late one has read the missing document; the other opens, creates and answers meanwhile.
    HeldDatasource late;
    // The task is kept, not awaited, so it stays parked at the gate while the other open runs to
    // its end.
    auto held = late.getPhotoSelectionProject(id);
    // Without this wait the other open could finish first, and the late one would then simply read
    // an existing document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.reachedName; }, 30000));
    const auto first = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(first.isValue()) << failureOf(first).toStdString();
    late.gate.open();
    const auto second = await(std::move(held));
    ASSERT_TRUE(second.isValue()) << failureOf(second).toStdString();

    // The late open must give up its own creation and answer with the pin already stored. Two
    // different pins would leave one caller with a pin the document does not hold.
    EXPECT_EQ(second.value().pin(), first.value().pin());
    EXPECT_EQ(cloud::fieldString(readDocument(id), QStringLiteral("pin")), first.value().pin());
}

TEST_F(PhotoSelectionDocumentTest, ProjectWithoutDocumentGetsAnEmptyName)
{
    const QString id = uniqueId();
    const auto result = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(result.isValue()) << failureOf(result).toStdString();
    EXPECT_EQ(result.value().name(), QString());
    // The name field is written as empty text. A field left out would give an empty optional,
    // which does not equal QString().
    EXPECT_EQ(cloud::fieldString(readDocument(id), QStringLiteral("name")), QString());
}

TEST_F(PhotoSelectionDocumentTest, ProjectWithoutTextNameFailsAndWritesNothing)
{
    // A null value stands for a project without a name field, and 7 for a name that is not text.
    // Both differ from a project with no document, which opens with an empty name.
    for (const Value& name : {Value(), Value(7)}) {
        const QString id = uniqueId();
        cloud::Fields project = cloud::makeFields({{"id", id}});
        if (!name.isNull())
            cloud::setField(project, QStringLiteral("name"), name);
        await(db.doc(QStringLiteral("projects/") + id).set(project));

        const auto result = await(datasource.getPhotoSelectionProject(id));
        ASSERT_TRUE(result.isFailure());
        EXPECT_EQ(result.failure()->kind(), kv::core::FailureKind::server);
        EXPECT_TRUE(result.failure()->message().startsWith(QStringLiteral("Failed to get project: ")))
            << result.failure()->message().toStdString();
        // The failed open leaves no half-made document behind that a later open would take as the
        // project's real one.
        EXPECT_FALSE(await(documentOf(id).get()).exists());
    }
}

TEST_F(PhotoSelectionDocumentTest, StoredTreesAreReadStrictly)
{
    const QString id = uniqueId();
    const LocalObjectEntity file = rawFile(QStringLiteral("f1"), QStringLiteral("a.jpg"), QStringLiteral("/x/a.jpg"));
    // Leaves out the name on purpose: a document without one still opens and reads as an empty
    // name.
    writeDocument(id,
        cloud::makeFields({{"id", id}, {"pin", "123456"},
            {"rawFiles", Value(mapsOf(LocalObjectList{rawFolder(QStringLiteral("d"), QStringLiteral("D"), {file})}))},
            {"remoteFiles",
                Value(mapsOf(RemoteObjectList{remoteFile(
                    QStringLiteral("f1"), QStringLiteral("a.jpg"), QStringLiteral("u"), QStringLiteral("c"))}))},
            {"exportFolderPath", "/exports"}}));
    const auto read = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(read.isValue()) << failureOf(read).toStdString();
    EXPECT_EQ(read.value().rawFiles().at(0).children()->at(0), file);
    EXPECT_EQ(read.value().remoteFiles().at(0).status(), QStringLiteral("c"));
    EXPECT_EQ(read.value().exportFolderPath(), QStringLiteral("/exports"));
    EXPECT_EQ(read.value().name(), QString());

    // One integer size deep in the tree fails the whole read.
    ValueMap bad = file.toMap();
    // The value is the same as the 2048.0 written by rawFile; only its type changes from double to
    // integer, and that alone must be refused.
    cloud::setField(bad, QStringLiteral("size"), Value(int64_t(2048)));
    cloud::Fields broken = readDocument(id);
    // The enclosing folder has a double size, so the error has to come from the child one level
    // down.
    cloud::setField(broken, QStringLiteral("rawFiles"),
        Value(ValueList{Value(cloud::makeFields({{"id", "d"}, {"name", "D"}, {"size", 0.0}, {"type", "folder"},
            {"children", Value(ValueList{Value(bad)})}, {"localFilePath", ""}, {"createdAt", 1}, {"updatedAt", 1}}))}));
    writeDocument(id, broken);
    const auto failed = await(datasource.getPhotoSelectionProject(id));
    ASSERT_TRUE(failed.isFailure());
    EXPECT_TRUE(failed.failure()->message().startsWith(QStringLiteral("Failed to get project: ")));
    // The message names the offending field, which shows that the read failed for the intended
    // reason.
    EXPECT_TRUE(failed.failure()->message().contains(QStringLiteral("size")))
        << failed.failure()->message().toStdString();
}

} // namespace
} // namespace kv::test
