#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/domain/usecases/create_remote_files_usecase.h"
#include "features/photo_selection/presentation/bloc/sync/upsert_queue.h"
#include "photo_selection_fixture.h"
#include "test_wait.h"
#include "virtual_clock.h"

#include <QTest>

namespace ps = kv::photo_selection;
using namespace std::chrono_literals;

namespace {

// Every write the queue asks of the real use case, in order.
struct Writes {
    std::shared_ptr<ps::CreateRemoteFilesUsecase> usecase;
    const kv::test::VirtualClock* clock = nullptr;
    std::vector<std::pair<QString, QStringList>> asked; // project and node ids
    std::vector<std::chrono::milliseconds> askedAt;
    int inFlight = 0;
    int failed = 0;
    // The first `failFirst` writes of this project answer a failure before reaching the store.
    QString failingProject;
    int failFirst = 0;
};

QCoro::Task<kv::core::Result<bool>> recordedWrite(Writes* writes, QString projectId, ps::RemoteObjectList nodes)
{
    QStringList ids;
    for (const ps::RemoteObjectEntity& node : nodes)
        ids << node.id();
    writes->asked.emplace_back(projectId, ids);
    writes->askedAt.push_back(writes->clock->now());
    if (projectId == writes->failingProject && writes->failed < writes->failFirst) {
        ++writes->failed;
        co_return kv::core::makeServerFailure("Document busy");
    }
    ++writes->inFlight;
    const kv::core::Result<bool> result = co_await writes->usecase->call(projectId, nodes);
    --writes->inFlight;
    co_return result;
}

QCoro::Task<int> sized(int size) { co_return size; }

struct Failed {
    QString projectId;
    QStringList ids;
};

} // namespace

namespace kv::test {

class UpsertQueueTest : public PhotoSelectionTest {
protected:
    void SetUp() override
    {
        writes.clock = &clock;
        writes.usecase = std::make_shared<ps::CreateRemoteFilesUsecase>(
            std::make_shared<ps::PhotoSelectionRepoImpl>(std::make_shared<ps::PhotoSelectionRemoteDatasource>()));
    }
    // The time limits of the writes that ended still wait on the clock: end them, so that nothing is left parked.
    void TearDown() override { clock.drain(); }

    void makeQueue(int batchSize)
    {
        queue = std::make_unique<ps::UpsertQueue>(
            [this](QString projectId, ps::RemoteObjectList nodes) {
                return recordedWrite(&writes, std::move(projectId), std::move(nodes));
            },
            [batchSize] { return sized(batchSize); }, clock.sleep());
        QObject::connect(queue.get(), &ps::UpsertQueue::batchFailed,
                         [this](const QString& projectId, const ps::RemoteObjectList& nodes, const QString&) {
                             QStringList ids;
                             for (const ps::RemoteObjectEntity& node : nodes)
                                 ids << node.id();
                             failed.push_back({projectId, ids});
                         });
    }

    // Waits for `condition`, moving the clock on whenever no write is under way (a write's own
    // time limit must not pass while the store works on it).
    bool until(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                if (writes.inFlight == 0 && !condition())
                    clock.advance();
                return condition();
            },
            20000);
    }

    QStringList storedIds(const QString& projectId) const
    {
        QStringList ids;
        for (const Value& node : storedTree(projectId, QStringLiteral("remoteFiles")))
            ids << node.find(QStringLiteral("id"))->toString();
        return ids;
    }

    void enqueue(const QString& projectId, const QStringList& ids)
    {
        for (const QString& id : ids)
            queue->enqueue(projectId, remoteFile(id, id + QStringLiteral(".jpg"), QStringLiteral("https://x/") + id));
    }

    VirtualClock clock;
    Writes writes;
    std::vector<Failed> failed;
    std::unique_ptr<ps::UpsertQueue> queue;
};

TEST_F(UpsertQueueTest, FewerThanABatchWaitForTheQuietDelay)
{
    makeQueue(4);
    const QString project = uniqueId();
    enqueue(project, {"a", "b", "c"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->isTimerSet(); }, 5000));
    EXPECT_TRUE(settle());
    EXPECT_TRUE(writes.asked.empty()); // nothing before the delay
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{600ms})); // one timer for all three

    ASSERT_TRUE(until([&] { return !writes.asked.empty() && !queue->isFlushing(); }));
    ASSERT_EQ(writes.asked.size(), 1u);
    EXPECT_EQ(writes.askedAt[0], 600ms);
    EXPECT_EQ(writes.asked[0].second, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(storedIds(project), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(queue->isTimerSet());
}

TEST_F(UpsertQueueTest, FullBatchesAreWrittenAtOnceInQueueOrderOneProjectPerWrite)
{
    makeQueue(2);
    const QString a = uniqueId();
    const QString b = uniqueId();
    queue->enqueue(a, remoteFile("a1", "a1.jpg", QStringLiteral("https://x/a1")));
    queue->enqueue(b, remoteFile("b1", "b1.jpg", QStringLiteral("https://x/b1")));
    enqueue(a, {"a2", "a3", "a4", "a5"});
    // No clock needed: a full batch does not wait for the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue->pending() == 0 && !queue->isFlushing(); }, 20000));
    QStringList asked;
    for (const auto& [project, ids] : writes.asked)
        asked << (project == a ? "A:" : "B:") + ids.join(' ');
    // Each write serves the project of the entry then first in the queue.
    EXPECT_EQ(asked.join(", ").toStdString(), "A:a1 a2, B:b1, A:a3 a4, A:a5");
    EXPECT_EQ(storedIds(a), (QStringList{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_EQ(storedIds(b), (QStringList{"b1"}));
    EXPECT_FALSE(queue->isTimerSet()); // the first entry's timer was cancelled by the flush
}

TEST_F(UpsertQueueTest, AFailedBatchIsTriedAgainThenReportedAndTheRestIsStillWritten)
{
    struct Case {
        int failures; // of the first project's writes
        bool reported;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        makeQueue(4);
        writes.asked.clear();
        writes.failed = 0;
        failed.clear();
        const QString broken = uniqueId();
        const QString healthy = uniqueId();
        writes.failingProject = broken;
        writes.failFirst = c.failures;
        enqueue(broken, {"x1", "x2"});
        enqueue(healthy, {"y1"});
        const auto flushed = [&] {
            return !writes.asked.empty() && queue->pending() == 0 && !queue->isFlushing();
        };
        ASSERT_TRUE(until(flushed)) << c.failures;

        const int triesOfBroken = c.reported ? 3 : c.failures + 1;
        ASSERT_EQ(int(writes.asked.size()), triesOfBroken + 1) << c.failures;
        for (int i = 0; i < triesOfBroken; ++i)
            EXPECT_EQ(writes.asked[size_t(i)].second, (QStringList{"x1", "x2"}));
        EXPECT_EQ(writes.asked.back().second, QStringList{"y1"});
        EXPECT_EQ(storedIds(healthy), QStringList{"y1"});
        if (c.reported) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].projectId, broken);
            EXPECT_EQ(failed[0].ids, (QStringList{"x1", "x2"}));
        } else {
            EXPECT_TRUE(failed.empty());
            EXPECT_EQ(storedIds(broken), (QStringList{"x1", "x2"}));
        }
        // The reported batch is gone from the queue: a later flush writes nothing again.
        const size_t before = writes.asked.size();
        kv::test::await(queue->flush());
        EXPECT_EQ(writes.asked.size(), before);
    }
}

TEST_F(UpsertQueueTest, AFlushAskedForWhileOneWritesEndsWithItAndWritesNothingTwice)
{
    makeQueue(4);
    const QString project = uniqueId();
    enqueue(project, {"a", "b"});
    bool firstDone = false;
    bool secondDone = false;
    auto first = [](ps::UpsertQueue* q, bool* done) -> QCoro::Task<void> {
        co_await q->flush();
        *done = true;
    }(queue.get(), &firstDone);
    ASSERT_TRUE(queue->isFlushing());
    enqueue(project, {"c"}); // queued while the first writes
    auto second = [](ps::UpsertQueue* q, bool* done) -> QCoro::Task<void> {
        co_await q->flush();
        *done = true;
    }(queue.get(), &secondDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone && secondDone; }, 20000));
    // The second call came back only once the first had written everything, "c" included.
    EXPECT_EQ(storedIds(project), (QStringList{"a", "b", "c"}));
    QStringList written;
    for (const auto& write : writes.asked)
        written << write.second;
    EXPECT_EQ(written, (QStringList{"a", "b", "c"}));
}

} // namespace kv::test
