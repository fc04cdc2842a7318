// The end of the document store: every write handed over before it is stored and answered, none
// is dropped with the store's thread.
#include "cloud_fixture.h"

#include "kavisto/plugins/document_store.h"

#include <QCoreApplication>
#include <QTest>

#include <vector>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using StoreShutdown = CloudTest;

QCoro::Task<> countAnswer(QCoro::Task<> write, int* answered, int* failed)
{
    try {
        co_await std::move(write);
        ++*answered;
    } catch (const FirestoreException&) {
        ++*failed;
    }
}

TEST_F(StoreShutdown, WritesQueuedAtTheEndAreStoredAndAnswered)
{
    constexpr int kWrites = 300;
    int answered = 0;
    int failed = 0;
    std::vector<QCoro::Task<>> writes;
    // A large document first keeps the store's thread busy while the others queue up behind it.
    Fields large;
    for (int i = 0; i < 20000; ++i)
        setField(large, QStringLiteral("field%1").arg(i), Value(QStringLiteral("value %1").arg(i)));
    writes.push_back(countAnswer(collection().doc(QStringLiteral("large")).set(large), &answered, &failed));
    for (int i = 0; i < kWrites; ++i) {
        const DocumentReference ref = collection().doc(QStringLiteral("d%1").arg(i));
        writes.push_back(countAnswer(ref.set(makeFields({{"n", i}})), &answered, &failed));
    }
    // Hands every write to the store, then ends it while most still wait in its queue; the next
    // run opens the database afresh.
    QCoreApplication::processEvents();
    plugins::restartDocumentStoreForTesting();

    ASSERT_TRUE(QTest::qWaitFor([&]() { return answered + failed == kWrites + 1; }, 10000))
        << answered << " answered, " << failed << " failed of " << kWrites + 1;
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(await(collection().doc(QStringLiteral("large")).get()).exists());
    for (int i = 0; i < kWrites; ++i) {
        const DocumentSnapshot stored = await(collection().doc(QStringLiteral("d%1").arg(i)).get());
        ASSERT_TRUE(stored.exists()) << "lost write " << i;
        EXPECT_EQ(stored.get(QStringLiteral("n")), Value(int64_t(i)));
    }
}

} // namespace
} // namespace kv::test
