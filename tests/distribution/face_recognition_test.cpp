#include "face_service_fixture.h"
#include "features/distribution/domain/services/face_data_converter.h"
#include "features/distribution/domain/services/face_recognition_api_service.h"
#include "test_await.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using namespace kv::distribution;

class FaceRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(server.listening());
        image = folder.filePath(QStringLiteral("portrait.jpg"));
        // The file object closes at the end of the set-up, which flushes the bytes before a test
        // reads or copies the file.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\xFF\xD8 not really a picture \r\n--", 26));
    }

    // Makes a new client for each question, so consecutive questions share only the server and its
    // prepared answer.
    FaceRecognitionResponse ask(const QString& path)
    {
        return await(FaceRecognitionApiService(server.endpoint()).recognizeFaces(path));
    }

    QTemporaryDir folder;
    FaceServiceStandIn server;
    QString image;
};

TEST_F(FaceRecognitionTest, SendsTheFileAsTheOnePartNamedImages)
{
    // The name holds a quote, a backslash and a line break, each of which could end or split the
    // quoted file name in the part's header. Dropping them leaves weirdname.jpg, as expected
    // below.
    const QString awkward = folder.filePath(QStringLiteral("we\"ird\\na\r\nme.jpg"));
    ASSERT_TRUE(QFile::copy(image, awkward));
    const FaceRecognitionResponse response = ask(awkward);
    EXPECT_TRUE(response.success) << response.error.value_or(QString()).toStdString();
    ASSERT_EQ(server.requests, 1);
    EXPECT_EQ(server.lastMethod, QHttpServerRequest::Method::Post);
    ASSERT_TRUE(server.lastContentType.startsWith("multipart/form-data; boundary="));
    // The boundary may be quoted in the header but never is in the body, so quotes are removed. In
    // the body each delimiter starts with two extra dashes.
    const QByteArray boundary = "--" + server.lastContentType.mid(server.lastContentType.indexOf('=') + 1).replace("\"", "");
    const QByteArray body = server.lastBody;
    EXPECT_EQ(body.count(boundary), 2) << body.toStdString(); // one part, then the end
    EXPECT_TRUE(body.contains("name=\"images\"; filename=\"weirdname.jpg\"\r\n")) << body.toStdString();
    EXPECT_TRUE(body.contains("Content-Type: application/octet-stream\r\n"));
    QFile sent(image);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    // Checks the part from the blank line after its headers to the closing delimiter, so the file
    // must arrive byte for byte, with nothing decoded or added.
    EXPECT_TRUE(body.contains("\r\n\r\n" + sent.readAll() + "\r\n" + boundary + "--"));
}

// Runs a table of answers through one server. The cases fall into three groups: limits met exactly
// and passed by one, values missing or of the wrong type, and status, charset or size of the
// reply.
TEST_F(FaceRecognitionTest, ReadsAnswersByTheirTypes)
{
    struct Case {
        const char* what;
        FaceServiceStandIn::Answer answer;
        bool success;
        // Compared as a prefix, because texts from the JSON parser or the network layer follow the
        // fixed part in several cases.
        QString errorStart; // empty: no error
        int images;
        int faces; // faces of the first image; -1 when there is none
    };
    // The confidence is a whole number here and is accepted, unlike a whole number inside an
    // embedding, which a later case expects to be refused.
    const QByteArray face = R"({"face_index": 3, "location": {"top": 20, "right": 110, "bottom": 170, "left": 10},
                                "embedding": [0.5, 1.0], "confidence": 1})";
    // One face with `values` values in its embedding; `count` faces with none.
    const auto embedding = [](int values) {
        // The list starts with one value and the loop adds the others, so the count must be at
        // least 1. The face lists below are built the same way.
        QByteArray list = "0.5";
        for (int i = 1; i < values; ++i)
            list += ",0.5";
        return R"({"success": true, "results": [{"faces": [{"embedding": [)" + list + "]}]}]}";
    };
    const auto faces = [](int count) {
        QByteArray list = "{}";
        for (int i = 1; i < count; ++i)
            list += ",{}";
        return R"({"success": true, "results": [{"faces": [)" + list + "]}]}";
    };
    // `count` faces of `values` numbers in their embeddings (each face also has its box's 4), in
    // each of `images` image results.
    const auto heavy = [](int images, int count, int values) {
        QByteArray list = "0.5";
        for (int i = 1; i < values; ++i)
            list += ",0.5";
        QByteArray faceList = R"({"embedding": [)" + list + "]}";
        for (int i = 1; i < count; ++i)
            faceList += R"(,{"embedding": [)" + list + "]}";
        QByteArray results = R"({"faces": [)" + faceList + "]}";
        for (int i = 1; i < images; ++i)
            results += R"(,{"faces": [)" + faceList + "]}";
        return R"({"success": true, "results": [)" + results + "]}";
    };
    // One number more, in the first embedding.
    const auto oneMore = [](QByteArray answer) { return answer.insert(answer.indexOf("[0.5") + 1, "0.5,"); };
    const QString overBound =
        QStringLiteral("Face recognition failed: face recognition answer holds more than 65536 numbers in its faces");
    // With 4 box numbers for each face, 16 × (4092 + 4) = 65536 meets the bound exactly. One more
    // value makes 65537, while that embedding, at 4093, stays under its own limit of 4096. Two
    // images of 9 faces give 2 × 9 × 4004 = 72072, although each image alone, at 36036, would
    // pass.
    const Case cases[] = {
        {"65,536 numbers in all faces", {200, "application/json", heavy(1, 16, 4092)}, true, {}, 1, 16},
        {"65,537 numbers in all faces", {200, "application/json", oneMore(heavy(1, 16, 4092))}, false, overBound, 0, -1},
        {"the bound counts every image result", {200, "application/json", heavy(2, 9, 4000)}, false, overBound, 0, -1},
        {"4,096 values in an embedding", {200, "application/json", embedding(4096)}, true, {}, 1, 1},
        {"4,097 values in an embedding", {200, "application/json", embedding(4097)}, false,
         QStringLiteral("Face recognition failed: face result \"embedding\" holds more than 4096 values"), 0, -1},
        {"1,000 faces", {200, "application/json", faces(1000)}, true, {}, 1, 1000},
        {"1,001 faces", {200, "application/json", faces(1001)}, false,
         QStringLiteral("Face recognition failed: image result \"faces\" holds more than 1000 values"), 0, -1},
        {"server error", {500, "application/json", R"({"success": true})"}, false,
         QStringLiteral("API request failed with status: 500"), 0, -1},
        {"empty results", {}, true, {}, 0, -1},
        {"empty faces", {200, "application/json", R"({"success": true, "results": [{"faces": []}]})"}, true, {}, 1, 0},
        {"one face", {200, "application/json", R"({"success": true, "results": [{"image_index": 0, "faces": [)" + face + "]}]}"},
         true, {}, 1, 1},
        {"nulls take defaults",
         {200, "application/json", R"({"success": null, "total_images": null, "results": null, "error": null})"}, false,
         {}, 0, -1},
        {"service refused", {200, "application/json", R"({"success": false, "error": "no image"})"}, false,
         QStringLiteral("no image"), 0, -1},
        {"real location", {200, "application/json", R"({"success": true, "results": [{"faces": [{"location": {"top": 12.5}}]}]})"},
         false, QStringLiteral("Face recognition failed: "), 0, -1},
        {"integer in embedding", {200, "application/json", R"({"success": true, "results": [{"faces": [{"embedding": [1]}]}]})"},
         false, QStringLiteral("Face recognition failed: "), 0, -1},
        {"total as text", {200, "application/json", R"({"success": true, "total_images": "1"})"}, false,
         QStringLiteral("Face recognition failed: "), 0, -1},
        {"not an object", {200, "application/json", "[1]"}, false, QStringLiteral("Face recognition failed: "), 0, -1},
        {"not JSON", {200, "text/html", "<html>"}, false, QStringLiteral("Face recognition failed: "), 0, -1},
        {"latin-1 charset", {200, "application/json; charset=ISO-8859-1", "{\"success\": false, \"error\": \"caf\xE9\"}"},
         false, QStringLiteral("caf\u00e9"), 0, -1},
        {"json without charset is UTF-8", {200, "application/json", "{\"success\": false, \"error\": \"caf\xC3\xA9\"}"},
         false, QStringLiteral("caf\u00e9"), 0, -1},
        {"over 16 MiB", {200, "application/json", R"({"error": ")" + QByteArray(17 * 1024 * 1024, 'x') + R"("})"},
         false, QStringLiteral("Face recognition failed: "), 0, -1},
    };
    // Null for success counts as false and leaves no error, so a failed response without a text is
    // a valid outcome. The 500 case carries a body claiming success, which shows that the status
    // decides. Byte E9 in Latin-1 and bytes C3 A9 in UTF-8 must give the same letter.
    for (const Case& c : cases) {
        server.answer = c.answer;
        const FaceRecognitionResponse response = ask(image);
        EXPECT_EQ(response.success, c.success) << c.what;
        // An empty expectation means the error must be absent altogether, not merely an empty
        // text.
        if (c.errorStart.isEmpty())
            EXPECT_EQ(response.error, std::nullopt) << c.what;
        else
            EXPECT_TRUE(response.error.value_or(QString()).startsWith(c.errorStart))
                << c.what << ": " << response.error.value_or(QString()).toStdString();
        EXPECT_EQ(response.results.size(), c.images) << c.what;
        // The emptiness check guards the call to first(), which must not be made on an empty list;
        // the size mismatch has already been reported above.
        if (c.faces >= 0 && !response.results.isEmpty())
            EXPECT_EQ(response.results.first().faces.size(), c.faces) << c.what;
    }
}

TEST_F(FaceRecognitionTest, MissingFileAndUnreachableService)
{
    EXPECT_EQ(ask(folder.filePath(QStringLiteral("gone.jpg"))).error, QStringLiteral("Image file does not exist"));
    // No request arrived, so the file is checked before the network is used.
    EXPECT_EQ(server.requests, 0);
    const FaceRecognitionResponse unreachable =
        await(FaceRecognitionApiService(FaceServiceStandIn::closedEndpoint()).recognizeFaces(image));
    EXPECT_FALSE(unreachable.success);
    // The wording after the prefix depends on the network layer and is left open.
    EXPECT_TRUE(unreachable.error.value_or(QString()).startsWith(QStringLiteral("Face recognition failed: ")));
}

// The first image has three faces and the second has one, so a size of 3 shows that the second is
// ignored.
TEST(FaceDataConverter, MakesBoxesAndVectorsOfTheFirstImageOnly)
{
    const Json answer = Json::parse(R"({"success": true, "total_images": 2, "results": [
        {"faces": [{"face_index": 4, "location": {"top": 20, "right": 110, "bottom": 170, "left": 10},
                    "embedding": [0.25, 0.5], "confidence": 0.9},
                   {"confidence": 1}, {}]},
        {"faces": [{"face_index": 9}]}]})");
    const FaceData data = FaceDataConverter::convertApiResponseToFaceData(FaceRecognitionResponse::fromJson(answer));
    ASSERT_NE(data.faceDetections, nullptr);
    ASSERT_NE(data.faceEmbeddings, nullptr);
    ASSERT_EQ(data.faceDetections->size(), 3);
    // Edges become a corner and a size: left 10 and top 20 stay, the width is 110 - 10 = 100 and
    // the height is 170 - 20 = 150.
    EXPECT_EQ(data.faceDetections->at(0), (FaceDetection{QStringLiteral("face_4"), 10.0, 20.0, 100.0, 150.0, 0.9}));
    // Without an index a face takes 0, so the two incomplete faces share one id. Ids are therefore
    // not unique within such an answer.
    EXPECT_EQ(data.faceDetections->at(1).faceId, QStringLiteral("face_0"));
    EXPECT_EQ(data.faceDetections->at(1).confidence, 1.0);
    EXPECT_EQ(data.faceDetections->at(2).faceId, QStringLiteral("face_0"));
    // Faces without an embedding still get an entry, so both lists have the same length.
    ASSERT_EQ(data.faceEmbeddings->size(), 3);
    EXPECT_EQ(*data.faceEmbeddings->at(0).embedding, (QList<double>{0.25, 0.5}));
    EXPECT_EQ(data.faceEmbeddings->at(0).faceId, QStringLiteral("face_4"));

    // Null and empty mean different things. An answer without image results, or a refused one,
    // gives null lists; an image that was examined and showed no faces gives lists that exist but
    // are empty.
    const FaceData none = FaceDataConverter::convertApiResponseToFaceData(
        FaceRecognitionResponse::fromJson(Json::parse(R"({"success": true, "results": []})")));
    EXPECT_EQ(none.faceDetections, nullptr);
    EXPECT_EQ(none.faceEmbeddings, nullptr);
    // The refused answer does carry an image result, so it is the success flag that makes the
    // detections null here.
    const FaceData refused = FaceDataConverter::convertApiResponseToFaceData(
        FaceRecognitionResponse::fromJson(Json::parse(R"({"success": false, "results": [{"faces": []}]})")));
    EXPECT_EQ(refused.faceDetections, nullptr);
    const FaceData noFaces = FaceDataConverter::convertApiResponseToFaceData(
        FaceRecognitionResponse::fromJson(Json::parse(R"({"success": true, "results": [{"faces": []}]})")));
    ASSERT_NE(noFaces.faceDetections, nullptr);
    EXPECT_TRUE(noFaces.faceDetections->isEmpty());
    ASSERT_NE(noFaces.faceEmbeddings, nullptr);
    EXPECT_TRUE(noFaces.faceEmbeddings->isEmpty());
}

} // namespace
} // namespace kv::test
