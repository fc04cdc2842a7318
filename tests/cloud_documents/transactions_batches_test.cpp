/*
 * Runs transactions and write batches against the fixture's database and checks what is stored
 * afterwards. The transaction handlers are coroutines that take the Transaction first and then the
 * arguments given to runTransaction; three of them also write to the same document outside the
 * transaction, which brings about a conflict at commit on demand. Attempt counters live in the
 * test body and are passed by pointer, so they outlast the retries and show how often a handler
 * ran. Where waits matter, the retry policy's sleep is replaced by a virtual clock or a recorder,
 * so the growing delays are checked without real waiting.
 */
#include "cloud_fixture.h"
#include "virtual_clock.h"

#include "kavisto/channels/error_codes.h"

#include <QTest>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using TransactionsAndBatches = CloudTest;

// Adds one to "count", reading `fields` (all when empty); on its first attempt another writer
// changes "note" between the read and the commit.
QCoro::Task<int64_t> incrementWithInterference(Transaction& tx, DocumentReference ref, int* attempts, QStringList fields)
{
    ++*attempts;
    const DocumentSnapshot snapshot = co_await tx.get(ref, std::move(fields));
    const int64_t count = fieldInt(snapshot.data(), QStringLiteral("count")).value_or(0);
    // This write goes through the reference and not through tx, so it is stored before the
    // transaction tries to commit and makes the read above stale. Only the first attempt does it,
    // which leaves the second free to commit.
    if (*attempts == 1) {
        Fields note = makeFields({{"note", "written meanwhile"}});
        co_await ref.update(std::move(note));
    }
    // Both attempts read 41 and write 42. The update names "count" alone, so the "note" of the
    // other writer survives the retry.
    tx.update(ref, makeFields({{"count", count + 1}}));
    co_return count + 1;
}

TEST_F(TransactionsAndBatches, ConflictingTransactionIsRetriedAndKeepsBothChanges)
{
    // A read of "count" alone conflicts with the change to "note" all the same.
    for (const QStringList& fields : {QStringList(), QStringList{QStringLiteral("count")}}) {
        SCOPED_TRACE(fields.join(QLatin1Char(',')).toStdString());
        const DocumentReference ref = collection().doc(QStringLiteral("counter"));
        await(ref.set(makeFields({{"count", 41}})));
        int attempts = 0;

        const int64_t result = await(db.runTransaction(&incrementWithInterference, ref, &attempts, fields));

        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(result, 42);
        EXPECT_EQ(await(ref.get()).data(), makeFields({{"count", 42}, {"note", "written meanwhile"}}));
    }
}

QCoro::Task<void> increment(Transaction& tx, DocumentReference ref)
{
    const DocumentSnapshot snapshot = co_await tx.get(ref);
    tx.update(ref, makeFields({{"count", fieldInt(snapshot.data(), QStringLiteral("count")).value_or(0) + 1}}));
}

struct Outcomes {
    int committed = 0;
    int failed = 0;
    int done() const { return committed + failed; }
};

QCoro::Task<void> incrementOnce(Firestore db, DocumentReference ref, Outcomes* outcomes)
{
    // Each coroutine must end by counting itself exactly once, as committed or failed: the loop in
    // the test runs until done() reaches the number of transactions.
    try {
        co_await db.runTransaction(&increment, ref);
        ++outcomes->committed;
    } catch (const FirestoreException&) {
        ++outcomes->failed;
    }
}

// All start together, so all but one conflict on their first commit. Time only moves once every
// transaction is waiting or done: what wakes together runs together.
TEST_F(TransactionsAndBatches, ConcurrentIncrementsOfOneDocumentAllCommit)
{
    const DocumentReference ref = collection().doc(QStringLiteral("contended"));
    await(ref.set(makeFields({{"count", 0}})));
    VirtualClock clock;
    core::RetryPolicy retry = Firestore::defaultTransactionRetry();
    retry.sleep = clock.sleep();
    const Firestore contended = db.withTransactionRetry(retry);

    constexpr int kTransactions = 10;
    Outcomes outcomes;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < kTransactions; ++i)
        running.push_back(incrementOnce(contended, ref, &outcomes));
    while (outcomes.done() < kTransactions) {
        // A transaction is either parked in a clock wait or counted in outcomes, so the sum is 10
        // only when none is still under way, for example 9 parked and 1 committed after the first
        // round. qWaitFor keeps the event loop running meanwhile, and its limit turns a stuck
        // transaction into a failure instead of an endless loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.parked() + outcomes.done() == kTransactions; }, 10000));
        clock.advance();
    }

    EXPECT_EQ(outcomes.committed, kTransactions);
    EXPECT_EQ(fieldInt(await(ref.get()).data(), QStringLiteral("count")), kTransactions);
    // The first conflicts waited 10 to 20 ms, each at random.
    ASSERT_GE(clock.waits().size(), size_t(kTransactions - 1));
    // One of the 10 commits in the first round and the other 9 wait, so the first 9 entries are
    // first waits. Later entries belong to further attempts and may exceed 20 ms.
    const std::vector<std::chrono::milliseconds> first(clock.waits().begin(), clock.waits().begin() + kTransactions - 1);
    for (const auto wait : first) {
        EXPECT_GE(wait.count(), 10);
        EXPECT_LE(wait.count(), 20);
    }
    // Nine equal waits would wake all the losers together, to collide again, so at least one must
    // differ from the first.
    EXPECT_NE(std::count(first.begin(), first.end(), first.front()), kTransactions - 1);
}

// Each attempt overwrites the document between its own read and commit, so none can commit. The
// value written is the attempt number, which lets the stored document tell which attempt came
// last.
QCoro::Task<void> alwaysInterfered(Transaction& tx, DocumentReference ref, int* attempts)
{
    ++*attempts;
    co_await tx.get(ref);
    Fields interfering = makeFields({{"attempt", *attempts}});
    co_await ref.set(std::move(interfering));
    tx.set(ref, makeFields({{"from", "transaction"}}));
}

TEST_F(TransactionsAndBatches, TransactionGivesUpWithAbortedAfterFiveAttemptsAndGrowingWaits)
{
    const DocumentReference ref = collection().doc(QStringLiteral("busy"));
    int attempts = 0;
    std::vector<std::chrono::milliseconds> waits;
    core::RetryPolicy retry = Firestore::defaultTransactionRetry();
    // Notes the wait and hands back a task that finishes without waiting. The inner lambda is the
    // coroutine and captures nothing, so it does not depend on a closure that is gone once this
    // call returns.
    retry.sleep = [&waits](std::chrono::milliseconds wait) -> QCoro::Task<void> {
        waits.push_back(wait);
        return []() -> QCoro::Task<void> { co_return; }();
    };
    EXPECT_EQ(errorCode(db.withTransactionRetry(retry).runTransaction(&alwaysInterfered, ref, &attempts)),
              error_code::aborted);
    EXPECT_EQ(attempts, 5);
    // What remains is the outside write of attempt 5; the "from" field of the transaction never
    // arrives.
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"attempt", 5}}));
    // After attempt n, a wait within (10, 20] ms times 2^(n-1).
    ASSERT_EQ(waits.size(), size_t(4));
    for (size_t i = 0; i < waits.size(); ++i) {
        // Here i is n-1, so the shift doubles both bounds for each attempt: 10 to 20 ms for i = 0,
        // 80 to 160 ms for i = 3. Five attempts give four waits, as none follows the last.
        EXPECT_GE(waits[i].count(), 10 << i) << i;
        EXPECT_LE(waits[i].count(), 20 << i) << i;
    }
}

// Creates the document unless it exists; on the first attempt another writer creates it in between.
QCoro::Task<void> createIfMissing(Transaction& tx, DocumentReference ref, int* attempts)
{
    ++*attempts;
    const DocumentSnapshot snapshot = co_await tx.get(ref);
    if (*attempts == 1) {
        Fields other = makeFields({{"name", "other writer"}});
        co_await ref.create(std::move(other));
    }
    // The first attempt still holds the snapshot of a missing document and queues a set that must
    // not win. The second sees the other writer's document and writes nothing.
    if (!snapshot.exists())
        tx.set(ref, makeFields({{"name", "transaction"}}));
}

TEST_F(TransactionsAndBatches, ReadOfAMissingDocumentConflictsWithItsCreation)
{
    const DocumentReference ref = collection().doc(QStringLiteral("once"));
    int attempts = 0;
    await(db.runTransaction(&createIfMissing, ref, &attempts));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"name", "other writer"}}));
}

QCoro::Task<void> failingHandler(Transaction& tx, DocumentReference ref)
{
    // The set is queued before the error, so there is something to discard. The awaited read in
    // between lets the handler suspend before it throws.
    tx.set(ref, makeFields({{"a", 1}}));
    co_await ref.get();
    throw std::runtime_error("handler failed");
}

TEST_F(TransactionsAndBatches, HandlerErrorWritesNothing)
{
    const DocumentReference ref = collection().doc(QStringLiteral("h"));
    EXPECT_THROW(await(db.runTransaction(&failingHandler, ref)), std::runtime_error);
    EXPECT_FALSE(await(ref.get()).exists());
}

TEST_F(TransactionsAndBatches, BatchWithOneFailingWriteChangesNothing)
{
    const DocumentReference kept = collection().doc(QStringLiteral("kept"));
    await(kept.set(makeFields({{"v", 1}})));

    // The failing write comes last, after three valid ones that must leave no trace. Since "kept"
    // is both updated and removed here, finding v = 1 afterwards shows that neither took effect.
    WriteBatch batch = db.batch();
    batch.set(collection().doc(QStringLiteral("new")), makeFields({{"v", 1}}));
    batch.update(kept, makeFields({{"v", 2}}));
    batch.remove(kept);
    batch.update(collection().doc(QStringLiteral("missing")), makeFields({{"v", 3}}));
    EXPECT_EQ(errorCode(batch.commit()), error_code::notFound);

    EXPECT_FALSE(await(collection().doc(QStringLiteral("new")).get()).exists());
    EXPECT_EQ(await(kept.get()).data(), makeFields({{"v", 1}}));
}

TEST_F(TransactionsAndBatches, BatchWritesApplyInOrder)
{
    const DocumentReference ref = collection().doc(QStringLiteral("seq"));
    // The order matters: the update needs the document that the create makes, and the set with
    // SetOptions{true} adds "c" while keeping "a" and "b". The last write shows that one batch can
    // span several documents.
    WriteBatch batch = db.batch();
    batch.create(ref, makeFields({{"a", 1}}));
    batch.update(ref, makeFields({{"b", 2}}));
    batch.set(ref, makeFields({{"c", 3}}), SetOptions{true});
    batch.set(collection().doc(QStringLiteral("other")), makeFields({{"x", 1}}));
    await(batch.commit());
    EXPECT_EQ(await(ref.get()).data(), makeFields({{"a", 1}, {"b", 2}, {"c", 3}}));
    EXPECT_TRUE(await(collection().doc(QStringLiteral("other")).get()).exists());
}

} // namespace
} // namespace kv::test
