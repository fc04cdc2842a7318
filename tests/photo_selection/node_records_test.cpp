/*
 * Checks the records that make up a project document: local and remote nodes nested as trees, and
 * the project that holds a list of each. Entities are written to ordered maps and read back by the
 * models' fromMap, which throws std::invalid_argument on a value of the wrong kind. Small builders
 * make valid nodes, and with and without change one key of such a map, so that a failing input can
 * differ from a good one in a single place. Equality, hashing, copying and text forms are checked
 * on the same nodes.
 */
#include "photo_selection_fixture.h"

#include "features/photo_selection/data/models/photo_selection_project_model.h"

#include "core/cloud/value_fields.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

using cloud::makeFields;

core::DateTime at(int64_t millis)
{
    return core::DateTime::fromMillisecondsSinceEpoch(millis);
}

// A file has no child list at all, not an empty one. The two dates differ in their last digits, so
// a reader or writer that swapped them would be noticed.
LocalObjectEntity photo(const QString& id, double size = 1024.0)
{
    return LocalObjectEntity(id, id + QStringLiteral(".jpg"), size, QStringLiteral(".jpg"), std::nullopt,
        QStringLiteral("/p/") + id + QStringLiteral(".jpg"), at(1700000000123), at(1700000000456));
}

LocalObjectEntity folder(const QString& id, LocalObjectList children)
{
    return LocalObjectEntity(id, id, 0.0, QStringLiteral("folder"), std::move(children), QStringLiteral("/p/") + id,
        at(1700000000000), at(1700000000001));
}

// Giving a child list, even an empty one, makes the node a folder; leaving it out makes it a
// picture.
RemoteObjectEntity uploaded(const QString& id, std::optional<QString> url, const QString& status,
    std::optional<RemoteObjectList> children = std::nullopt)
{
    return RemoteObjectEntity(id, id, children ? QStringLiteral("folder") : QStringLiteral(".jpg"), std::move(url),
        at(1700000000123), status, std::move(children));
}

// The map is taken by value, so the caller's good map stays whole and can serve the next case.
ValueMap without(ValueMap map, const char* key)
{
    std::erase_if(map, [key](const auto& entry) { return entry.first.toString() == QLatin1String(key); });
    return map;
}

// Sets the key whether it is already there, like size, or new, like rating. The caller's map is
// not changed.
ValueMap with(ValueMap map, const char* key, Value value)
{
    cloud::setField(map, QString::fromLatin1(key), std::move(value));
    return map;
}

// The JSON text is compared as a whole, so the key order of the map is part of the expected form.
TEST(NodeRecordsTest, LocalMapFormHasEveryKeyInOrderWithARealSizeAndMillisecondDates)
{
    const LocalObjectEntity node = folder(QStringLiteral("A"), {photo(QStringLiteral("f"))});
    const ValueMap map = node.toMap();
    QStringList keys;
    for (const auto& [key, value] : map)
        keys << key.toString();
    EXPECT_EQ(keys, (QStringList{"id", "name", "size", "type", "children", "localFilePath", "createdAt", "updatedAt"}));
    // The reader refuses an integer size, so the writer has to give a real one even for a whole
    // number: a folder's size appears as 0.0.
    EXPECT_TRUE(Value(map)["size"].isDouble());
    EXPECT_TRUE(Value(map)["createdAt"].isInt());
    EXPECT_EQ(Value(map)["createdAt"].toInt(), 1700000000000);
    // A file writes its children key with null instead of leaving it out, and that null is what
    // tells it from an empty folder.
    const Value child = Value(map)["children"].toList().at(0);
    EXPECT_TRUE(child["children"].isNull());
    EXPECT_EQ(node.toJson(),
        "{\"id\":\"A\",\"name\":\"A\",\"size\":0.0,\"type\":\"folder\",\"children\":[{\"id\":\"f\","
        "\"name\":\"f.jpg\",\"size\":1024.0,\"type\":\".jpg\",\"children\":null,\"localFilePath\":"
        "\"/p/f.jpg\",\"createdAt\":1700000000123,\"updatedAt\":1700000000456}],\"localFilePath\":"
        "\"/p/A\",\"createdAt\":1700000000000,\"updatedAt\":1700000000001}");
}

TEST(NodeRecordsTest, EmptyFolderAndFileReadBackWithoutLoss)
{
    const LocalObjectEntity empty = folder(QStringLiteral("E"), {});
    const LocalObjectEntity file = photo(QStringLiteral("f"));
    EXPECT_EQ(LocalObjectModel::fromMap(empty.toMap()), empty);
    // An empty list must not come back as a missing one, or an empty folder would turn into a file
    // after one save.
    EXPECT_EQ(LocalObjectModel::fromMap(empty.toMap()).children(), std::optional<LocalObjectList>(LocalObjectList()));
    EXPECT_EQ(LocalObjectModel::fromMap(file.toMap()).children(), std::nullopt);
    const RemoteObjectEntity remote
        = uploaded(QStringLiteral("r"), std::nullopt, QStringLiteral("NS"), RemoteObjectList{});
    EXPECT_EQ(RemoteObjectModel::fromMap(remote.toMap()), remote);
}

TEST(NodeRecordsTest, LocalReaderIsStrictAboutKinds)
{
    const ValueMap good = photo(QStringLiteral("f")).toMap();
    // The control for the table below: the same key set to a real number is accepted, so "integer
    // size" fails for its kind and not for having been changed.
    EXPECT_EQ(LocalObjectModel::fromMap(with(good, "size", Value(1024.0))).size(), 1024.0);
    // Each entry spoils one key of the good map. The last one hides the fault in a child, which
    // shows that the reader applies the same rules at every level and that one bad child fails its
    // parent.
    const std::vector<std::pair<const char*, ValueMap>> bad{
        {"integer size", with(good, "size", Value(int64_t(1024)))},
        {"real date", with(good, "createdAt", Value(1700000000000.0))},
        {"text date", with(good, "updatedAt", Value("2024-01-01T00:00:00"))},
        {"missing date", without(good, "createdAt")},
        {"null id", with(good, "id", Value())},
        {"number as name", with(good, "name", Value(int64_t(3)))},
        {"missing path", without(good, "localFilePath")},
        {"children not a list", with(good, "children", Value("x"))},
        {"child not a map", with(good, "children", Value(ValueList{Value("x")}))},
        {"bad child", with(good, "children", Value(ValueList{Value(with(good, "size", Value(int64_t(1))))}))},
    };
    for (const auto& [label, map] : bad)
        EXPECT_THROW(LocalObjectModel::fromMap(map), std::invalid_argument) << label;
    // Keys of other writers are ignored.
    EXPECT_EQ(LocalObjectModel::fromMap(with(good, "rating", Value(5))), photo(QStringLiteral("f")));
}

// A missing url and a null url both read as no value, but a number there still throws: optional
// means it may be absent, not that it may be of another kind.
TEST(NodeRecordsTest, RemoteReaderTakesAMissingUrlButNotAMissingStatus)
{
    const ValueMap good = uploaded(QStringLiteral("r"), QStringLiteral("http://x"), QStringLiteral("NS")).toMap();
    EXPECT_EQ(RemoteObjectModel::fromMap(without(good, "url")).url(), std::nullopt);
    EXPECT_EQ(RemoteObjectModel::fromMap(with(good, "url", Value())).url(), std::nullopt);
    for (const ValueMap& map : {without(good, "status"), with(good, "createdAt", Value(1.5)),
             with(good, "url", Value(7)), without(good, "type"), with(good, "children", Value(ValueList{Value(1)}))})
        EXPECT_THROW(RemoteObjectModel::fromMap(map), std::invalid_argument);
}

TEST(NodeRecordsTest, DatesKeepWholeMillisecondsRoundedDown)
{
    const auto micros = core::DateTime::fromMicrosecondsSinceEpoch(1700000000123456);
    const LocalObjectEntity node(QStringLiteral("f"), QStringLiteral("f"), 1.0, QString(), std::nullopt, QString(),
        micros, core::DateTime::fromMicrosecondsSinceEpoch(-1500));
    const ValueMap map = node.toMap();
    EXPECT_EQ(Value(map)["createdAt"].toInt(), 1700000000123);
    EXPECT_EQ(Value(map)["updatedAt"].toInt(), -2);
    // What is read back is the rounded date, so a node made with finer dates does not equal its
    // own stored form.
    EXPECT_EQ(LocalObjectModel::fromMap(map).createdAt(), at(1700000000123));
}

TEST(NodeRecordsTest, EntitiesAreIndependentCopiesAtEveryLevel)
{
    const LocalObjectModel model = LocalObjectModel::fromMap(
        folder(QStringLiteral("A"), {folder(QStringLiteral("B"), {photo(QStringLiteral("f"))})}).toMap());
    // The entity is changed at two depths, g added inside B and h beside B. The model must still
    // count one child at each level, which fails if any child list is shared by reference.
    LocalObjectEntity entity = model.toEntity();
    EXPECT_EQ(entity, model);
    (*entity.children())[0].children()->append(photo(QStringLiteral("g")));
    entity.children()->append(photo(QStringLiteral("h")));
    EXPECT_EQ(model.children()->size(), 1);
    EXPECT_EQ((*model.children())[0].children()->size(), 1);
}

TEST(NodeRecordsTest, EqualityAndHashFollowEveryFieldElementByElement)
{
    const RemoteObjectEntity a = uploaded(QStringLiteral("A"), std::nullopt, QStringLiteral("NS"),
        RemoteObjectList{uploaded(QStringLiteral("f"), QStringLiteral("u"), QStringLiteral("C"))});
    // Goes through a map so that sameA is built from values and shares no node with a. Equality
    // then has to compare contents.
    const RemoteObjectEntity sameA = RemoteObjectEntity(RemoteObjectModel::fromMap(a.toMap()));
    EXPECT_EQ(a, sameA);
    EXPECT_EQ(qHash(a), qHash(sameA));
    // The one difference is the status of a child, so a comparison that stopped at the top node
    // would call the two equal.
    EXPECT_NE(
        a, a.copyWith(RemoteObjectList{uploaded(QStringLiteral("f"), QStringLiteral("u"), QStringLiteral("NS"))}));
    // Passing no list is not taken as "keep the present one": the copy differs from a.
    EXPECT_NE(a, a.copyWith(std::nullopt));
    EXPECT_NE(photo(QStringLiteral("f"), 1.0), photo(QStringLiteral("f"), 2.0));
    // QSet needs both halves, equal hashes to find the bucket and equality to see the repeat. If
    // either failed, two entries would remain.
    const QSet<LocalObjectEntity> set{photo(QStringLiteral("f")), photo(QStringLiteral("f"))};
    EXPECT_EQ(set.size(), 1);
}

// "CC" and the empty text guard against a match on the first letter or on a prefix.
TEST(NodeRecordsTest, PickedStatusIgnoresLetterCaseOnly)
{
    for (const char* status : {"C", "c"})
        EXPECT_TRUE(RemoteObjectModel::isPickedStatus(QString::fromLatin1(status))) << status;
    for (const char* status : {"NS", "SYNCED", "FAILED", "", "CC"})
        EXPECT_FALSE(RemoteObjectModel::isPickedStatus(QString::fromLatin1(status))) << status;
}

TEST(NodeRecordsTest, TextFormsNameTheClassAndHideThePin)
{
    const LocalObjectEntity file = photo(QStringLiteral("f"));
    // The comparison ends at createdAt, so the text form of the dates is left open here.
    EXPECT_TRUE(
        file.toString().startsWith(QStringLiteral("LocalObjectEntity(id: f, name: f.jpg, size: 1024.0, type: .jpg, "
                                                  "children: null, localFilePath: /p/f.jpg, createdAt: ")))
        << file.toString().toStdString();
    // The same data held as a model prints the model's own class name.
    EXPECT_TRUE(LocalObjectModel(file).toString().startsWith(QStringLiteral("LocalObjectModel(")));
    EXPECT_TRUE(uploaded(QStringLiteral("r"), std::nullopt, QStringLiteral("C"))
                    .toString()
                    .contains(QStringLiteral("url: null, createdAt: ")));

    const PhotoSelectionProjectModel project(
        QStringLiteral("p1"), QStringLiteral("Wedding"), {file}, {}, QStringLiteral("/out"), QStringLiteral("123456"));
    const QString text = project.toString();
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("PhotoSelectionProjectModel(id: p1, name: Wedding, rawFiles: [LocalObjectEntity(")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("remoteFiles: [], exportFolderPath: /out, pin: ***)")))
        << text.toStdString();
    // Looks through the whole text, since a masked last field would not help if the digits
    // appeared elsewhere in it.
    EXPECT_FALSE(text.contains(QStringLiteral("123456")));
    EXPECT_FALSE(QString::fromStdString(project.toJson()).isEmpty());
}

// Null and absent fields both become empty values, and an unknown key such as other is passed
// over. A field that is present with the wrong kind is an error and is not treated as missing.
TEST(NodeRecordsTest, DocumentReaderTakesMissingFieldsAsEmptyAndFailsOnWrongKinds)
{
    const auto project = PhotoSelectionProjectModel::fromMap(
        makeFields({{"id", "p1"}, {"pin", Value()}, {"name", "N"}, {"rawFiles", Value()}, {"other", 1}}));
    EXPECT_EQ(
        project, PhotoSelectionProjectModel(QStringLiteral("p1"), QStringLiteral("N"), {}, {}, QString(), QString()));

    // In the last map a photo has an integer size, so a fault deep in one node fails the reading
    // of the whole document.
    const ValueMap bad[] = {
        makeFields({{"pin", 123456}}),
        makeFields({{"rawFiles", "x"}}),
        makeFields({{"remoteFiles", Value(ValueList{Value("x")})}}),
        makeFields({{"rawFiles", Value(ValueList{Value(with(photo(QStringLiteral("f")).toMap(), "size", Value(1)))})}}),
    };
    for (const ValueMap& map : bad)
        EXPECT_THROW(PhotoSelectionProjectModel::fromMap(map), std::invalid_argument)
            << Value(map).debugString().toStdString();
}

TEST(NodeRecordsTest, DocumentMapFormAndCopyWith)
{
    const PhotoSelectionProjectModel project(QStringLiteral("p1"), QStringLiteral("N"), {photo(QStringLiteral("f"))},
        {uploaded(QStringLiteral("f"), QStringLiteral("u"), QStringLiteral("NS"))}, QString(),
        QStringLiteral("654321"));
    QStringList keys;
    for (const auto& [key, value] : project.toMap())
        keys << key.toString();
    EXPECT_EQ(keys, (QStringList{"id", "name", "rawFiles", "remoteFiles", "exportFolderPath", "pin"}));
    // The map form carries the real pin, unlike the text form, or the project could not be read
    // back equal.
    EXPECT_EQ(PhotoSelectionProjectModel::fromMap(project.toMap()), project);

    // One argument replaces the export folder, and the fields not given keep their values.
    const PhotoSelectionProjectModel moved = project.copyWith(QStringLiteral("/export"));
    EXPECT_EQ(moved.exportFolderPath(), QStringLiteral("/export"));
    EXPECT_EQ(moved.rawFiles(), project.rawFiles());
    EXPECT_EQ(moved.pin(), project.pin());
    EXPECT_NE(moved, project);
}

} // namespace
} // namespace kv::photo_selection
