/*
 * Checks how distributions, photos and face data turn into maps, JSON and text, and how they are
 * read back, without a store or a bloc. Most tests start from one valid sample and change a single
 * thing, so that a failure points at one rule. Reading is strict for documents and photos and more
 * lenient for face boxes. Equality compares shared lists and maps by identity and not by content,
 * so a record read back differs from its source until the shared part is put back.
 */
#include "core/cloud/timestamp.h"
#include "features/distribution/data/models/distribution_model.h"
#include "features/distribution/data/models/distribution_photo_model.h"
#include "features/distribution/domain/entities/distribution_ids.h"
#include "map_edits.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace kv::test {
namespace {

using namespace kv::distribution;

// Has microseconds that are not whole milliseconds (123456), so a conversion that drops them would
// show up in the round trip.
const core::DateTime kCreated = core::DateTime::fromMicrosecondsSinceEpoch(1714572202123456);
const core::DateTime kUpdated = core::DateTime::fromMicrosecondsSinceEpoch(1714572203000000);

// A valid photo in its stored form. Face lists are left null, which the face tests rely on, and
// other tests replace single keys to make faulty records.
ValueMap photoRecord()
{
    return DistributionPhotoModel(DistributionPhoto{
                                      .id = QStringLiteral("photo_1_1000"),
                                      .name = QStringLiteral("a.jpg"),
                                      .url = QStringLiteral("http://127.0.0.1/a"),
                                      .thumbnailUrl = QStringLiteral("http://127.0.0.1/a_thumb"),
                                      .size = 1024,
                                      .mimeType = QStringLiteral("image/jpeg"),
                                      .metadata = std::make_shared<const ValueMap>(ValueMap{
                                          {Value("width"), Value(40)}, {Value("compressed"), Value(true)}}),
                                      .uploadedAt = kCreated,
                                      .faceDetections = nullptr,
                                      .faceEmbeddings = nullptr,
                                  })
        .toMap();
}

// The photo passes through fromMap, so the sample already holds what reading gives. Description,
// share link and publishing time stay unset, which makes the tests cover null values too.
DistributionModel sampleDistribution()
{
    DistributionModel d;
    d.id = QStringLiteral("dist_1");
    d.projectId = QStringLiteral("p1");
    d.userId = QStringLiteral("current_user");
    d.name = QStringLiteral("Distribution");
    d.photos = makePhotos({DistributionPhotoModel::fromMap(photoRecord())});
    d.createdAt = kCreated;
    d.updatedAt = kUpdated;
    return d;
}

// Turns the outcome of a read into text, so that a table can hold good and bad cases alike: "read"
// for success, otherwise the message. Other exception types are not caught and fail the test.
std::string readError(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "read";
}

TEST(DistributionRecords, RoundTripKeepsKeyOrderAndValues)
{
    const DistributionModel d = sampleDistribution();
    const ValueMap stored = d.toMap();
    // The keys are taken in the order the map holds them. Unset fields are written as well, so all
    // eleven keys appear although description, shareUrl and publishedAt are null here.
    QStringList keys;
    for (const auto& entry : stored)
        keys << entry.first.toString();
    EXPECT_EQ(keys.join(','), QStringLiteral("id,projectId,userId,name,description,photos,isPublished,shareUrl,"
                                             "createdAt,updatedAt,publishedAt"));
    const DistributionModel back = DistributionModel::fromMap(stored);
    EXPECT_EQ(back.toMap(), stored);
    // Equal field by field, but the photo list is a new list: lists compare by identity.
    EXPECT_NE(back, d);
    // With the original list put back the two are equal, which shows that the list was the sole
    // difference.
    EXPECT_EQ(back.copyWith({.photos = d.photos}), d);
    EXPECT_EQ(back.toJson(), d.toJson());
    EXPECT_EQ(d.toJson().substr(0, 60),
              R"({"id":"dist_1","projectId":"p1","userId":"current_user","nam)");
    // The comma right after the number shows that an integer is written without a decimal part.
    EXPECT_NE(d.toJson().find(R"("size":1024,)"), std::string::npos);
    EXPECT_NE(d.toJson().find(R"("createdAt":"2024-05-01T)"), std::string::npos);
}

// Each case changes the good map and compares the exact message. Missing, null and wrongly typed
// values are separate cases because they are treated differently from key to key.
TEST(DistributionRecords, DocumentReadingRules)
{
    const ValueMap good = sampleDistribution().toMap();
    struct Case {
        const char* what;
        ValueMap map;
        std::string error; // "read" when it reads
    };
    // The two required times accept text or a timestamp but no number, and fail alike when missing
    // or null, while publishedAt may be absent. Numbers are not converted: a size of 1024.0 is
    // refused although it is whole, and so is the integer 1 in an embedding. With both id and
    // createdAt wrong, the error names id, which is read first.
    const Case cases[] = {
        {"as written", good, "read"},
        {"no publishedAt", withoutKey(good, "publishedAt"), "read"},
        {"no description", withoutKey(good, "description"), "read"},
        {"no photos", withoutKey(good, "photos"), "distribution field \"photos\" must be a list of maps"},
        {"createdAt in ms", withKey(good, "createdAt", Value(int64_t(1714572202123))), "Invalid timestamp type: int"},
        {"updatedAt real", withKey(good, "updatedAt", Value(1.5)), "Invalid timestamp type: double"},
        {"createdAt null", withKey(good, "createdAt", Value()), "Timestamp cannot be null"},
        {"no updatedAt", withoutKey(good, "updatedAt"), "Timestamp cannot be null"},
        {"createdAt with Z", withKey(good, "createdAt", Value("2024-05-01T12:00:00Z")), "read"},
        {"createdAt timestamp", withKey(good, "createdAt", cloud::Timestamp(1714572202, 5000).toValue()), "read"},
        {"name number", withKey(good, "name", Value(3)), "distribution field \"name\" must be text"},
        {"isPublished text", withKey(good, "isPublished", Value("true")),
         "distribution field \"isPublished\" must be true or false"},
        {"shareUrl number", withKey(good, "shareUrl", Value(1)), "distribution field \"shareUrl\" must be text or null"},
        {"publishedAt number", withKey(good, "publishedAt", Value(7)), "Invalid timestamp type: int"},
        {"first failing key wins", withKey(withKey(good, "id", Value(1)), "createdAt", Value()),
         "distribution field \"id\" must be text"},
        {"size real", withKey(good, "photos", Value(ValueList{Value(withKey(photoRecord(), "size", Value(1024.0)))})),
         "photo record field \"size\" must be an integer"},
        {"photo not a map", withKey(good, "photos", Value(ValueList{Value("x")})),
         "distribution field \"photos\" must be a list of maps"},
        {"embedding integer",
         withKey(good, "photos",
              Value(ValueList{Value(withKey(photoRecord(), "faceEmbeddings",
                                         Value(ValueList{Value(ValueMap{{Value("embedding"),
                                                                         Value(ValueList{Value(1)})}})})))})),
         "face vector field \"embedding\" must hold real numbers only"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readError([&] { DistributionModel::fromMap(c.map); }), c.error) << c.what;

    EXPECT_EQ(DistributionModel::fromMap(withoutKey(good, "publishedAt")).publishedAt, std::nullopt);
    EXPECT_EQ(DistributionModel::fromMap(withoutKey(good, "description")).description, std::nullopt);
    // Seconds and nanoseconds: 5000 ns are 5 microseconds, which gives 1714572202000005.
    const cloud::Timestamp stamp(1714572202, 5000);
    EXPECT_EQ(DistributionModel::fromMap(withKey(good, "updatedAt", stamp.toValue())).updatedAt,
              core::DateTime::fromMicrosecondsSinceEpoch(1714572202000005));
    // The Z makes the text UTC, so the expected instant doesn't depend on the time zone of the
    // machine.
    EXPECT_EQ(DistributionModel::fromMap(withKey(good, "createdAt", Value("2024-05-01T12:00:00Z"))).createdAt,
              core::DateTime::fromMillisecondsSinceEpoch(1714564800000));
}

// A null face list and an empty one must stay apart when read: the first gives a null pointer, the
// second a list without entries. Code that uses these lists has to check the pointer first.
TEST(DistributionRecords, FaceListsNullEmptyAndLenientFaces)
{
    const DistributionPhotoModel none = DistributionPhotoModel::fromMap(photoRecord());
    EXPECT_EQ(none.faceDetections, nullptr);
    EXPECT_EQ(none.faceEmbeddings, nullptr);
    const DistributionPhotoModel empty = DistributionPhotoModel::fromMap(
        withKey(withKey(photoRecord(), "faceDetections", Value(ValueList{})), "faceEmbeddings", Value(ValueList{})));
    ASSERT_NE(empty.faceDetections, nullptr);
    EXPECT_TRUE(empty.faceDetections->isEmpty());
    ASSERT_NE(empty.faceEmbeddings, nullptr);
    EXPECT_TRUE(empty.faceEmbeddings->isEmpty());

    struct Case {
        const char* what;
        ValueMap box;
        FaceDetection expected;
    };
    // Boxes are read leniently: a missing or null number becomes 0.0, a missing or null id an
    // empty text, and an integer is taken as a real, so 10 gives 10.0.
    const Case boxes[] = {
        {"empty map", {}, FaceDetection{}},
        {"integers as reals",
         {{Value("face_id"), Value("face_2")}, {Value("x"), Value(10)}, {Value("y"), Value(20.5)},
          {Value("width"), Value(100)}, {Value("height"), Value()}, {Value("confidence"), Value(1)}},
         FaceDetection{QStringLiteral("face_2"), 10.0, 20.5, 100.0, 0.0, 1.0}},
        {"null id", {{Value("face_id"), Value()}, {Value("x"), Value(1.0)}}, FaceDetection{QString(), 1.0}},
    };
    for (const Case& c : boxes)
        EXPECT_EQ(FaceDetection::fromJson(c.box), c.expected) << c.what;
    // Leniency ends at the type: text is refused even when it looks like a number.
    EXPECT_EQ(readError([] { FaceDetection::fromJson({{Value("x"), Value("1")}}); }),
              "face box field \"x\" must be a number");

    const FaceEmbedding vector = FaceEmbedding::fromJson({{Value("face_id"), Value("face_0")}});
    // A missing embedding gives an empty list and not a null pointer, unlike the face lists of a
    // photo.
    EXPECT_TRUE(vector.embedding->isEmpty());
    EXPECT_EQ(vector.confidence, 0.0);
    EXPECT_EQ(FaceEmbedding::fromJson({{Value("confidence"), Value(3)}}).confidence, 3.0);
}

TEST(DistributionRecords, FaceDataWritesRealsInOrder)
{
    const FaceDetection box{QStringLiteral("face_0"), 10, 20, 100, 150, 0.9};
    // The box was filled with whole numbers, yet the map must hold reals. For embeddings this
    // matters on the way back, where integers are refused.
    EXPECT_EQ(box.toJson(), (ValueMap{{Value("face_id"), Value("face_0")}, {Value("x"), Value(10.0)},
                                      {Value("y"), Value(20.0)}, {Value("width"), Value(100.0)},
                                      {Value("height"), Value(150.0)}, {Value("confidence"), Value(0.9)}}));
    EXPECT_EQ(FaceDetection::fromJson(box.toJson()), box);
    const FaceEmbedding vector{QStringLiteral("face_0"), std::make_shared<const QList<double>>(QList<double>{0.5, 1.0}),
                               0.75};
    const FaceEmbedding back = FaceEmbedding::fromJson(vector.toJson());
    EXPECT_EQ(*back.embedding, *vector.embedding);
    // Reading builds its own list, and equality looks at the pointer. That is why the contents are
    // compared separately above and through toJson below.
    EXPECT_NE(back, vector); // a new vector list
    EXPECT_EQ(back.toJson(), vector.toJson());
}

// The text forms are compared letter by letter, so any change of a label or of the number format
// shows here. Reals keep one decimal even when whole, as in "10.0".
TEST(DistributionRecords, TextForms)
{
    QList<double> d128(128, 0.5);
    const FaceEmbedding vector{QStringLiteral("face_1"), std::make_shared<const QList<double>>(d128), 0.5};
    // An embedding is written as its length, 128 values giving "128D", and not value by value. The
    // default object below gives "0D".
    EXPECT_EQ(vector.toString(), QStringLiteral("FaceEmbedding(faceId: face_1, embedding: 128D, confidence: 0.5)"));
    EXPECT_EQ(FaceEmbedding{}.toString(), QStringLiteral("FaceEmbedding(faceId: , embedding: 0D, confidence: 0.0)"));
    EXPECT_EQ((FaceDetection{QStringLiteral("face_0"), 10, 20, 100, 150, 0.9}).toString(),
              QStringLiteral("FaceDetection(faceId: face_0, x: 10.0, y: 20.0, width: 100.0, height: 150.0, confidence: 0.9)"));
    const DistributionModel d = sampleDistribution();
    const QString text = d.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("DistributionEntity(id: dist_1, projectId: p1, userId: current_user, "
                                               "name: Distribution, description: null, photos: [DistributionPhoto(id: "
                                               "photo_1_1000, name: a.jpg, ")))
        << text.toStdString();
    // Compared up to the day, so the time that follows is left open.
    EXPECT_TRUE(text.contains(QStringLiteral("metadata: {width: 40, compressed: true}, uploadedAt: 2024-05-01 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("faceDetections: null, faceEmbeddings: null)], isPublished: false, "
                                             "shareUrl: null, createdAt: ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(", publishedAt: null)")));
}

TEST(DistributionRecords, EqualityHashAndCopies)
{
    const DistributionModel model = sampleDistribution();
    // Copies just the entity part of the model, which gives a plain entity with the same values.
    const DistributionEntity plain = static_cast<const DistributionEntity&>(model);
    EXPECT_EQ(model, plain);
    // Equal objects must have equal hashes, or a QSet or QHash holding both kinds would miss one
    // of them.
    EXPECT_EQ(qHash(model), qHash(plain));
    // An empty set of changes keeps the same photo list pointer, and so the copy stays equal.
    EXPECT_EQ(model.copyWith({}), model);
    const DistributionModel described = model.copyWith({.description = QStringLiteral("Summer")});
    // An unset optional means "leave as it is", so copyWith can't clear a description: "Summer"
    // stays.
    EXPECT_EQ(described.copyWith({.description = std::nullopt}).description, QStringLiteral("Summer"));
    // A model's copy stays a model; a plain entity's copy is plain (static types).
    static_assert(std::is_same_v<decltype(model.copyWith({})), DistributionModel>);
    static_assert(std::is_same_v<decltype(plain.copyWith({})), DistributionEntity>);
    // Same photos in a new list, and the models are no longer equal.
    EXPECT_NE(model.copyWith({.photos = makePhotos(*model.photos)}), model);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FaceDetection withNan{QStringLiteral("f"), nan};
    // NaN is unequal to itself, and the comparison takes no shortcut for the same object, so a box
    // holding one never equals even itself.
    EXPECT_NE(withNan, withNan);
    const FaceDetection box{QStringLiteral("f"), 1, 2, 3, 4, 5};
    EXPECT_EQ(box, (FaceDetection{QStringLiteral("f"), 1, 2, 3, 4, 5}));
    EXPECT_EQ(qHash(box), qHash(FaceDetection{QStringLiteral("f"), 1, 2, 3, 4, 5}));

    const DistributionPhoto photo = model.photos->first();
    DistributionPhoto sameMetadataCopy = photo;
    EXPECT_EQ(sameMetadataCopy, photo);
    // The copy above shared the metadata pointer and was equal. A new map with the same entries
    // breaks that, as for the lists.
    sameMetadataCopy.metadata = std::make_shared<const ValueMap>(*photo.metadata);
    EXPECT_NE(sameMetadataCopy, photo);
}

TEST(DistributionRecords, Identifiers)
{
    // Thirteen digits, then 32 lower-case hex digits. The anchors make sure that nothing stands
    // before or after them.
    const QRegularExpression distributionForm(QStringLiteral("^dist_\\d{13}_[0-9a-f]{32}$"));
    const QRegularExpression photoForm(QStringLiteral("^photo_(\\d{13})_(\\d{16})$"));
    QSet<QString> seen;
    qint64 lastMicros = 0;
    // A tight loop, so that identifiers made within the same microsecond would show up as repeats.
    for (int i = 0; i < 200; ++i) {
        const QString distributionId = newDistributionId();
        EXPECT_TRUE(distributionForm.match(distributionId).hasMatch()) << distributionId.toStdString();
        EXPECT_FALSE(seen.contains(distributionId));
        seen.insert(distributionId);
        const QString photoId = newPhotoId();
        const QRegularExpressionMatch m = photoForm.match(photoId);
        ASSERT_TRUE(m.hasMatch()) << photoId.toStdString();
        const qint64 micros = m.captured(2).toLongLong();
        // Strictly greater and not just different: photo ids keep the order in which they were
        // made, even when the clock hasn't moved on between two calls.
        EXPECT_GT(micros, lastMicros);
        // Both numbers come from one instant: a second part of 1714572202123456 goes with a first
        // part of 1714572202123.
        EXPECT_EQ(m.captured(1).toLongLong(), micros / 1000);
        lastMicros = micros;
    }
}

} // namespace
} // namespace kv::test
