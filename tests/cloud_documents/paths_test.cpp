#include "cloud_fixture.h"

#include "core/platform/platform_channels.h"
#include "kavisto/channels/cloud_types.h"

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using Paths = CloudTest;

const std::vector<QString>& badIds()
{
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
    return {};
}

Value map(std::initializer_list<std::pair<const char*, Value>> entries)
{
    ValueMap out;
    for (const auto& [k, v] : entries)
        out.emplace_back(Value(k), v);
    return Value(std::move(out));
}

TEST_F(Paths, ClientRefusesBadIdsAndCollectionNames)
{
    for (const QString& id : badIds()) {
        EXPECT_THROW(collection().doc(id), FirestoreException) << id.toStdString();
        EXPECT_THROW(db.collection(id), FirestoreException) << id.toStdString();
    }
    EXPECT_THROW(db.doc(QStringLiteral("only_a_collection")), FirestoreException);
    EXPECT_THROW(db.collection(QStringLiteral("c/doc")), FirestoreException);
}

TEST_F(Paths, StoreRefusesBadPathsFromAnyCaller)
{
    for (const QString& id : badIds()) {
        const QString docPath = collectionName() + QLatin1Char('/') + id;
        const Value write = map({{"op", "set"}, {"path", docPath}, {"data", Value(ValueMap{})}, {"merge", false}});
        EXPECT_EQ(storeErrorCode("get", map({{"path", docPath}})), QStringLiteral("invalid-argument")) << id.toStdString();
        EXPECT_EQ(storeErrorCode("commit", map({{"writes", Value(ValueList{write})}, {"preconditions", Value(ValueList{})}})),
                  QStringLiteral("invalid-argument"))
            << id.toStdString();
        EXPECT_EQ(storeErrorCode("query", map({{"collection", id}})), QStringLiteral("invalid-argument")) << id.toStdString();
        EXPECT_EQ(storeErrorCode("query", map({{"collection", collectionName()}, {"documentIds", Value(ValueList{Value(id)})}})),
                  QStringLiteral("invalid-argument"))
            << id.toStdString();
    }
    EXPECT_EQ(storeErrorCode("get", map({{"path", Value(5)}})), QStringLiteral("invalid-argument"));
    EXPECT_EQ(storeErrorCode("drop", map({})), QStringLiteral("unimplemented"));
    EXPECT_TRUE(await(collection().get()).empty());
}

} // namespace
} // namespace kv::test
