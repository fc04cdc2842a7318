/*
 * Checks which document ids and collection paths are accepted, at two levels. The client classes
 * must throw while a reference is being built; raw channel requests skip those classes, so there
 * the store itself has to answer with an error code. Both levels share one list of bad ids, and
 * lone surrogates are tried on the client alone. A last test writes ids that look odd but are
 * valid, then reads each back by id, by membership query and as the parent of a subcollection.
 */
#include "cloud_fixture.h"

#include "core/platform/platform_channels.h"
#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using Paths = CloudTest;

const std::vector<QString>& badIds()
{
    // "a/b" is one id that would read as two path segments; the NUL sits inside the text, so a
    // check that stops at it would see a plain "a".
    static const std::vector<QString> ids = {QString(), QStringLiteral("a/b"), QStringLiteral(".."),
                                             QStringLiteral("."), QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    return ids;
}

// Sends a request straight to the plug-in, as a faulty or hostile caller could.
QString storeErrorCode(const char* method, Value args)
{
    try {
        await(kv::app::invokeMethod(QString::fromLatin1(cloud_wire::kDocumentStoreChannel), QString::fromLatin1(method),
                                    std::move(args)));
    } catch (const kv::app::PlatformException& e) {
        return e.code();
    }
    // Reached when the store took the request: the empty code then fails an expectation of
    // invalidArgument.
    return {};
}

Value map(std::initializer_list<std::pair<const char*, Value>> entries)
{
    ValueMap out;
    for (const auto& [k, v] : entries)
        out.emplace_back(Value(k), v);
    return Value(std::move(out));
}

// Lone surrogates: high, low, and the two in the wrong order. The channel carries text as UTF-8,
// where each would arrive as "?" and name another document, so the client refuses them.
const std::vector<QString>& loneSurrogateIds()
{
    static const std::vector<QString> ids = {QString(QChar(0xD800)), QStringLiteral("a") + QChar(0xDC00),
                                             QString(QChar(0xDC00)) + QChar(0xD800) + QStringLiteral("z")};
    return ids;
}

TEST_F(Paths, ClientRefusesBadIdsAndCollectionNames)
{
    // A copy, because badIds() hands out a shared static list that the store test also walks.
    std::vector<QString> ids = badIds();
    ids.insert(ids.end(), loneSurrogateIds().begin(), loneSurrogateIds().end());
    for (const QString& id : ids) {
        EXPECT_THROW(collection().doc(id), FirestoreException) << id.toStdString();
        EXPECT_THROW(db.collection(id), FirestoreException) << id.toStdString();
        // With a good id this has three segments and names a subcollection, so the id alone is at
        // fault.
        EXPECT_THROW(db.collection(collectionName() + QStringLiteral("/d/") + id), FirestoreException) << id.toStdString();
    }
    // One segment names a collection and two a document; each call has the wrong number.
    EXPECT_THROW(db.doc(QStringLiteral("only_a_collection")), FirestoreException);
    EXPECT_THROW(db.collection(QStringLiteral("c/doc")), FirestoreException);
}

TEST_F(Paths, StoreRefusesBadPathsFromAnyCaller)
{
    for (const QString& id : badIds()) {
        const QString docPath = collectionName() + QLatin1Char('/') + id;
        // Complete apart from its path, so nothing else in the write can cause the refusal.
        const Value write = map({{"op", "set"}, {"path", docPath}, {"data", Value(ValueMap{})}, {"merge", false}});
        EXPECT_EQ(storeErrorCode("get", map({{"path", docPath}})), error_code::invalidArgument) << id.toStdString();
        EXPECT_EQ(storeErrorCode("commit", map({{"writes", Value(ValueList{write})}, {"preconditions", Value(ValueList{})}})),
                  error_code::invalidArgument)
            << id.toStdString();
        EXPECT_EQ(storeErrorCode("query", map({{"collection", id}})), error_code::invalidArgument) << id.toStdString();
        EXPECT_EQ(storeErrorCode("query", map({{"collection", collectionName()}, {"documentIds", Value(ValueList{Value(id)})}})),
                  error_code::invalidArgument)
            << id.toStdString();
    }
    // Wrong kinds rather than wrong texts: a number as path, then field lists that are no list or
    // hold a number.
    EXPECT_EQ(storeErrorCode("get", map({{"path", Value(5)}})), error_code::invalidArgument);
    const Value docPath(collectionName() + QStringLiteral("/doc"));
    for (const Value& fields : {Value("name"), Value(ValueList{Value("name"), Value(5)})})
        EXPECT_EQ(storeErrorCode("get", map({{"path", docPath}, {"fields", fields}})), error_code::invalidArgument);
    EXPECT_EQ(storeErrorCode("drop", map({})), error_code::unimplemented);
    // The refused commits left nothing behind.
    EXPECT_TRUE(await(collection().get()).empty());
}

// Names that are unusual but whole: each is its own document and reads back as written.
TEST_F(Paths, UnusualGoodIdsAreDistinctDocuments)
{
    // "?" and U+FFFD are what broken text often turns into, so real ones must stay themselves.
    const QStringList ids = {QStringLiteral("?"), QString(QChar(0xFFFD)), QStringLiteral("Zoë 📷"),
                             QStringLiteral("x").repeated(1500), QStringLiteral("é").repeated(200)};
    for (qsizetype i = 0; i < ids.size(); ++i)
        await(collection().doc(ids[i]).set(makeFields({{"n", int64_t(i)}})));
    // Read only after all the writes: had two ids met in one document, the later index would have
    // replaced the earlier.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(await(collection().doc(ids[i]).get()).data(), makeFields({{"n", int64_t(i)}})) << i;
        EXPECT_EQ(await(collection().whereDocumentIdIn({ids[i]}).get()).size(), 1) << i;
        EXPECT_EQ(await(db.collection(collectionName() + QLatin1Char('/') + ids[i] + QStringLiteral("/sub")).get()).size(), 0)
            << i;
    }
    EXPECT_EQ(await(collection().get()).size(), ids.size());
}

} // namespace
} // namespace kv::test
