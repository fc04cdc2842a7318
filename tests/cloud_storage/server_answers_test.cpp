// What the download server answers: only requests for its own host name, GET and HEAD, byte
// ranges, and the same refusal for an unknown object as for a wrong token.
#include "server_fixture.h"

#include "byte_range.h"
#include "token_check.h"

#include <regex>

namespace kv::test {
namespace {

using file_storage::ByteRange;
using ServerAnswers = ServerTest;

// Letters a to z repeat every 26 bytes, so a slice cut at the wrong offset differs from the right
// one unless it is off by a multiple of 26. Offset 500 starts at 'g' (500 % 26 = 6), offset 995 at
// 'h' (995 % 26 = 7).
std::string sequence(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// The host must match together with its port: a right name with no port, or with the next port,
// gets 421 like a foreign name. Letter case does not count, as "LocalHost" shows.
TEST_F(ServerAnswers, OnlyItsOwnHostIsServed)
{
    startServer();
    // The token is right in every request, so a refusal can only come from the Host header.
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");
    // Read only after startServer(), which listens on port 0 and stores the port the system
    // picked; before that the member is 0.
    const std::string portText = std::to_string(port);
    // The host is optional so that a row can leave the header out altogether, which is not the
    // same as sending an empty one.
    const struct {
        std::optional<std::string> host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + portText, 200},
        {"localhost:" + portText, 200},
        {"LocalHost:" + portText, 200},
        {"attacker.example:" + portText, 421},
        {"127.0.0.1.nip.io:" + portText, 421},
        {"127.0.0.1", 421},
        {"localhost", 421},
        {"127.0.0.1:" + std::to_string(port + 1), 421},
        {std::nullopt, 400},
    };
    for (const auto& c : cases) {
        const auto answer = fetch(rawRequest(target(QStringLiteral("a.jpg"), token), c.host));
        ASSERT_TRUE(answer) << c.host.value_or("(none)");
        // Without a Host header an HTTP/1.1 request is malformed; either refusal will do.
        if (c.host)
            EXPECT_EQ(answer->status, c.status) << *c.host;
        else
            EXPECT_GE(answer->status, c.status);
        // Compares two truths: a 200 must carry a body, and any other status must carry none.
        EXPECT_EQ(answer->body.empty(), c.status != 200) << c.host.value_or("(none)");
    }
}

TEST_F(ServerAnswers, RangesAreServedAsPartialContent)
{
    startServer();
    const std::string bytes = sequence(1000);
    const std::string token = put(QStringLiteral("photo.jpg"), QByteArray::fromStdString(bytes));
    // Offset and length name the slice of the 1000 bytes that must come back. "bytes=500-5000" is
    // cut at the last byte, 999, which leaves 500 bytes. A range that starts past the end, or a
    // suffix of zero bytes, gives 416, while several ranges, a reversed one or a foreign unit are
    // ignored and the whole object comes with 200.
    const struct {
        const char* range;
        int status;
        const char* contentRange;
        size_t offset;
        size_t length;
    } cases[] = {
        {"bytes=0-9", 206, "bytes 0-9/1000", 0, 10},
        {"bytes=990-", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=-5", 206, "bytes 995-999/1000", 995, 5},
        {"bytes=500-5000", 206, "bytes 500-999/1000", 500, 500},
        {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=-0", 416, "bytes */1000", 0, 0},
        {"bytes=0-1,5-6", 200, "", 0, 1000},
        {"bytes=9-2", 200, "", 0, 1000},
        {"pages=1-2", 200, "", 0, 1000},
    };
    for (const auto& c : cases) {
        const auto answer = fetch(rawRequest(target(QStringLiteral("photo.jpg"), token), host(), "GET",
                                             std::string("Range: ") + c.range + "\r\n"));
        ASSERT_TRUE(answer) << c.range;
        EXPECT_EQ(answer->status, c.status) << c.range;
        EXPECT_EQ(answer->header("content-range"), c.contentRange) << c.range;
        // For the 416 rows the slice is substr(0, 0), so this also checks that the refusal has an
        // empty body.
        EXPECT_EQ(answer->body, bytes.substr(c.offset, c.length)) << c.range;
        if (c.status != 416) {
            EXPECT_EQ(answer->header("accept-ranges"), "bytes") << c.range;
            EXPECT_EQ(answer->header("content-type"), "image/jpeg") << c.range;
        }
    }
}

TEST_F(ServerAnswers, HeadAnswersTheHeadersOnly)
{
    startServer();
    const std::string token = put(QStringLiteral("photo.jpg"), QByteArray::fromStdString(sequence(1000)));
    RawConnection connection(port);
    // Both on one connection: a body after the HEAD answer would be read as the next answer.
    ASSERT_TRUE(connection.send(rawRequest(target(QStringLiteral("photo.jpg"), token), host(), "HEAD")));
    // The argument marks the answer to a HEAD: its Content-Length announces 1000 bytes that never
    // follow, and waiting for them would stall the test.
    const auto whole = connection.readResponse(true);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->header("content-length"), "1000");
    EXPECT_EQ(whole->header("content-type"), "image/jpeg");
    EXPECT_EQ(whole->header("accept-ranges"), "bytes");

    ASSERT_TRUE(connection.send(rawRequest(target(QStringLiteral("photo.jpg"), token), host(), "HEAD", "Range: bytes=10-19\r\n")));
    const auto part = connection.readResponse(true);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    // Both ends of a range are included: 19 - 10 + 1 = 10 bytes.
    EXPECT_EQ(part->header("content-length"), "10");
    EXPECT_EQ(part->header("content-range"), "bytes 10-19/1000");

    // The closing GET shows that the connection is still in step after two HEAD answers and that
    // the same target does deliver the bytes.
    ASSERT_TRUE(connection.send(rawRequest(target(QStringLiteral("photo.jpg"), token), host())));
    const auto get = connection.readResponse();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->body, sequence(1000));
}

TEST_F(ServerAnswers, OtherMethodsAreNotAllowed)
{
    startServer();
    const std::string token = put(QStringLiteral("a.jpg"), "bytes");
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        // The length of 0 declares that there is no body, so the method is the only thing left to
        // refuse.
        const auto answer = fetch(rawRequest(target(QStringLiteral("a.jpg"), token), host(), method, "Content-Length: 0\r\n"));
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->status, 405) << method;
        EXPECT_EQ(answer->header("allow"), "GET, HEAD") << method;
    }
    // A DELETE or PUT answered with 405 must not have touched the stored file either.
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("storage/bkt/a.jpg"))));

    // A download has no body; one that comes along is refused, not read.
    const auto withBody = fetch(rawRequest(target(QStringLiteral("a.jpg"), token), host(), "GET", "Content-Length: 5\r\n") + "hello");
    // The declared length fits "hello" exactly, so the request is well formed and the 400 is for
    // having a body at all.
    ASSERT_TRUE(withBody);
    EXPECT_EQ(withBody->status, 400);
}

// The answer with the date taken out, which may tick between two requests.
std::string withoutDate(const std::string& raw)
{
    // The match starts at the line break before the header and stops short of the one after it, so
    // the neighbouring lines stay properly separated.
    return std::regex_replace(raw, std::regex("\r\nDate: [^\r]*"), "");
}

// Neither the text of an answer nor the number of token comparisons may tell a client whether an
// object exists. An unknown object therefore still costs one comparison, against nothing that
// could match.
TEST_F(ServerAnswers, AnUnknownObjectTakesTheSamePathAsAWrongToken)
{
    startServer();
    const std::string token = put(QStringLiteral("known.jpg"), "bytes");
    std::string wrong = token;
    // Changes one character and keeps the length. The test for 'A' makes sure of a difference:
    // "Axyz" becomes "Bxyz", and "xxyz" becomes "Axyz".
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';

    // The counter belongs to the whole server, so the difference is right only while no other
    // request runs. EXPECT is used because ASSERT cannot return from a lambda that yields a value;
    // a failed fetch gives an empty text instead.
    const auto comparisonsFor = [&](const QString& path, const std::string& given) {
        const quint64 before = server->tokenComparisons();
        const auto answer = fetch(rawRequest(target(path, given), host()));
        EXPECT_TRUE(answer);
        return std::make_pair(server->tokenComparisons() - before, answer ? withoutDate(answer->raw) : std::string());
    };
    const auto [wrongTokenComparisons, wrongTokenAnswer] = comparisonsFor(QStringLiteral("known.jpg"), wrong);
    // Sends the token that is valid for known.jpg, so a right token for one object opens no other.
    const auto [unknownComparisons, unknownAnswer] = comparisonsFor(QStringLiteral("unknown.jpg"), token);
    const auto [rightComparisons, rightAnswer] = comparisonsFor(QStringLiteral("known.jpg"), token);

    EXPECT_EQ(wrongTokenComparisons, 1u);
    EXPECT_EQ(unknownComparisons, 1u);
    EXPECT_EQ(rightComparisons, 1u);
    EXPECT_EQ(unknownAnswer, wrongTokenAnswer);
    // Equality alone would also hold for two answers that are wrong in the same way, so the status
    // is pinned too.
    EXPECT_TRUE(wrongTokenAnswer.starts_with("HTTP/1.1 404")) << wrongTokenAnswer;
    EXPECT_TRUE(rightAnswer.starts_with("HTTP/1.1 200")) << rightAnswer;
}

// The metadata look-up behind every answer: a known object and an unknown one (in a bucket with
// objects or in a store with none yet) take the same steps and give a record of the same form.
TEST_F(ServerAnswers, KnownAndUnknownObjectsAreLookedUpAlike)
{
    const QString bucket = QStringLiteral("bkt");
    const auto lookUp = [&](const QString& path) { return reader->lookUp(bucket, path); };
    // Has to run before put(), as it is the only look-up made while the store holds no object.
    const file_storage::ServedObject beforeAnyObject = lookUp(QStringLiteral("a.jpg"));
    // A type that differs from both the ".jpg" ending and the default of put() shows that the
    // reader returns what was stored.
    put(QStringLiteral("a.jpg"), "bytes", QStringLiteral("image/png"));

    const struct {
        file_storage::ServedObject object;
        const char* path;
        bool known;
    } cases[] = {
        {beforeAnyObject, "a.jpg", false},
        {lookUp(QStringLiteral("a.jpg")), "a.jpg", true},
        {lookUp(QStringLiteral("b.jpg")), "b.jpg", false},
        {lookUp(QStringLiteral("deeper/a.jpg")), "deeper/a.jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is filled in for unknown objects as well; only isKnown() and the content type
        // tell the records apart.
        EXPECT_EQ(c.object.filePath, file_storage::objectFilePath(root.path(), bucket, QString::fromUtf8(c.path)));
        EXPECT_EQ(c.object.isKnown(), c.known);
        EXPECT_EQ(c.object.contentType, c.known ? QByteArray("image/png") : QByteArray());
    }
}

TEST(TokenCheck, MatchesOnlyTheStoredToken)
{
    const QByteArray stored = "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHH";
    EXPECT_TRUE(file_storage::tokenMatches(stored, stored));
    // Differs in the last of 32 characters only, so a comparison that stops early would let it
    // through.
    EXPECT_FALSE(file_storage::tokenMatches(stored, "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHX"));
    EXPECT_FALSE(file_storage::tokenMatches(stored, "AAAA"));
    EXPECT_FALSE(file_storage::tokenMatches(stored, ""));
    // Nothing matches an unknown object, not even the text it is compared against.
    EXPECT_FALSE(file_storage::tokenMatches(std::nullopt, QByteArray(32, '-')));
    EXPECT_FALSE(file_storage::tokenMatches(std::nullopt, stored));
    // Two empty tokens are equal as bytes and still do not match, so an empty token never grants
    // access.
    EXPECT_FALSE(file_storage::tokenMatches(QByteArray(), QByteArray()));
}

TEST(ByteRanges, HeaderTextToPart)
{
    using Kind = ByteRange::Kind;
    // A header that cannot be read as one range gives the whole object; one that can be read but
    // covers no byte is unsatisfiable, which is the case for both ranges of an empty object.
    // "bytes=-1" of 100 starts at 100 - 1 = 99, and "bytes=0-1000" is cut to 100 bytes. The number
    // of twenty digits does not fit a qint64 and must count as unreadable, not wrap round.
    const struct {
        const char* header;
        qint64 size;
        Kind kind;
        qint64 offset;
        qint64 length;
    } cases[] = {
        {"", 100, Kind::whole, 0, 0},
        {"bytes=0-0", 100, Kind::part, 0, 1},
        {"bytes=0-99", 100, Kind::part, 0, 100},
        {"bytes=0-1000", 100, Kind::part, 0, 100},
        {"Bytes=5-", 100, Kind::part, 5, 95},
        {" bytes=5-9 ", 100, Kind::part, 5, 5},
        {"bytes=-1", 100, Kind::part, 99, 1},
        {"bytes=-100", 100, Kind::part, 0, 100},
        {"bytes=100-", 100, Kind::unsatisfiable, 0, 0},
        {"bytes=100-200", 100, Kind::unsatisfiable, 0, 0},
        {"bytes=-0", 100, Kind::unsatisfiable, 0, 0},
        {"bytes=0-", 0, Kind::unsatisfiable, 0, 0},
        {"bytes=-5", 0, Kind::unsatisfiable, 0, 0},
        {"bytes=5-4", 100, Kind::whole, 0, 0},
        {"bytes=1-2,4-5", 100, Kind::whole, 0, 0},
        {"bytes=a-b", 100, Kind::whole, 0, 0},
        {"bytes=+1-2", 100, Kind::whole, 0, 0},
        {"bytes=-", 100, Kind::whole, 0, 0},
        {"bytes=99999999999999999999-", 100, Kind::whole, 0, 0},
        {"bytes 0-5", 100, Kind::whole, 0, 0},
        {"items=0-5", 100, Kind::whole, 0, 0},
    };
    for (const auto& c : cases) {
        const ByteRange range = file_storage::requestedRange(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind) << c.header;
        // The zeros in the other rows are fillers; offset and length are compared only for a part.
        if (c.kind == Kind::part) {
            EXPECT_EQ(range.offset, c.offset) << c.header;
            EXPECT_EQ(range.length, c.length) << c.header;
        }
    }
}

} // namespace
} // namespace kv::test
