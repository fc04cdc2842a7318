#include "core/utils/task_pool.h"
#include "features/photo_selection/presentation/bloc/sync/decode_gate.h"
#include "test_gate.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kv::core::TaskPool;
using kv::photo_selection::DecodeGate;
using kv::test::waitFor;

namespace {

// Two of these take more than the budget together.
constexpr qint64 kHeavy = DecodeGate::kHeavyBudget / 2 + 1;
constexpr qint64 kLight = DecodeGate::kHeavyBytes - 1;

// Files going through the gate into the compression pool, as a sync's files do; each one's
// compression lasts until its own gate opens.
struct Files {
    Files(DecodeGate* gate, TaskPool* pool) : gate(gate), pool(pool) {}
    DecodeGate* gate;
    TaskPool* pool;
    std::vector<QString> compressing; // in the order their compressions started
    std::vector<std::unique_ptr<kv::test::Gate>> works;
    int ended = 0;

    kv::test::Gate* add(const QString& name, qint64 decodeBytes)
    {
        works.push_back(std::make_unique<kv::test::Gate>());
        compress(name, decodeBytes, works.back().get());
        return works.back().get();
    }

    QCoro::Task<void> compress(QString name, qint64 decodeBytes, kv::test::Gate* work)
    {
        const DecodeGate::Pass pass = co_await gate->enter(decodeBytes);
        co_await pool->run([this, name, work]() -> QCoro::Task<void> {
            compressing.push_back(name);
            co_await work->wait();
        });
        ++ended;
    }
};

} // namespace

TEST(DecodeGate, AHeavyDecodeWaitsForTheOneRunningWhileLightFilesCanTakeTheSlots)
{
    TaskPool pool(2);
    DecodeGate gate(pool);
    Files files(&gate, &pool);
    kv::test::Gate* heavy1 = files.add("heavy 1", kHeavy);
    kv::test::Gate* light1 = files.add("light 1", kLight);
    kv::test::Gate* light2 = files.add("light 2", 0); // queued in the pool
    kv::test::Gate* heavy2 = files.add("heavy 2", DecodeGate::kHeavyBudget);
    kv::test::Gate* light3 = files.add("light 3", kLight); // goes by the waiting heavy file
    EXPECT_EQ(gate.waiting(), 1);
    EXPECT_EQ(pool.queued(), 2);

    // The slot that frees goes to the light file queued first, not to the heavy one.
    light1->open();
    ASSERT_TRUE(waitFor([&] { return files.compressing.size() == 3; }));
    EXPECT_EQ(files.compressing.back(), "light 2");
    EXPECT_EQ(gate.waiting(), 1);

    // When the heavy one ends, the next heavy one goes into the pool, behind the light file queued.
    heavy1->open();
    ASSERT_TRUE(waitFor([&] { return files.compressing.size() == 4; }));
    EXPECT_EQ(gate.waiting(), 0);
    light2->open();
    ASSERT_TRUE(waitFor([&] { return files.compressing.size() == 5; }));
    EXPECT_EQ(files.compressing, (std::vector<QString>{"heavy 1", "light 1", "light 2", "light 3", "heavy 2"}));
    heavy2->open();
    light3->open();
    ASSERT_TRUE(waitFor([&] { return files.ended == 5; }));
}

TEST(DecodeGate, AHeavyDecodeTakesASlotThatNothingElseWants)
{
    // Only heavy files: each takes a free slot at once, as without the gate.
    TaskPool pool(3);
    DecodeGate gate(pool);
    Files files(&gate, &pool);
    kv::test::Gate* first = files.add("heavy 1", kHeavy);
    files.add("heavy 2", kHeavy);
    files.add("heavy 3", kHeavy);
    EXPECT_EQ(files.compressing.size(), 3u);
    files.add("heavy 4", kHeavy);
    EXPECT_EQ(gate.waiting(), 1);
    first->open();
    ASSERT_TRUE(waitFor([&] { return files.compressing.size() == 4; }));

    // A heavy file waiting is let in as soon as the last light file's slot is left unwanted.
    TaskPool pool2(2);
    DecodeGate gate2(pool2);
    Files mixed(&gate2, &pool2);
    kv::test::Gate* running = mixed.add("heavy", kHeavy);
    kv::test::Gate* light = mixed.add("light", 0);
    mixed.add("heavy waiting", kHeavy);
    EXPECT_EQ(gate2.waiting(), 1);
    light->open();
    ASSERT_TRUE(waitFor([&] { return mixed.compressing.size() == 3; }));
    EXPECT_EQ(mixed.compressing.back(), "heavy waiting");
    EXPECT_FALSE(running->isOpen);
    for (auto& work : files.works)
        work->open();
    for (auto& work : mixed.works)
        work->open();
    ASSERT_TRUE(waitFor([&] { return files.ended == 4 && mixed.ended == 3; }));
}

TEST(DecodeGate, HeavyDecodesThatFitTheBudgetTogetherDoNotWait)
{
    TaskPool pool(1);
    DecodeGate gate(pool);
    Files files(&gate, &pool);
    files.add("heavy 1", DecodeGate::kHeavyBytes);
    files.add("heavy 2", DecodeGate::kHeavyBudget - DecodeGate::kHeavyBytes);
    EXPECT_EQ(gate.waiting(), 0);
    EXPECT_EQ(pool.queued(), 1);
    files.add("heavy 3", DecodeGate::kHeavyBytes);
    EXPECT_EQ(gate.waiting(), 1);
    for (auto& work : files.works)
        work->open();
    ASSERT_TRUE(waitFor([&] { return files.ended == 3; }));
}

TEST(DecodeGate, OneOfTheLargestPicturesDecodesBesideSmallerOnesOnly)
{
    // What a progressive JPEG's decode holds: two bytes per sample of its planes.
    constexpr auto holds = [](qint64 width, qint64 height, double planes) {
        return qint64(double(width * height) * planes * 2);
    };
    const qint64 largest = holds(5120, 2880, 3); // 4:4:4
    struct Case {
        const char* beside;
        qint64 bytes;
        bool waits;
    };
    const Case cases[] = {
        {"another of the largest", largest, true},
        {"5640 x 3172 at 4:2:0", holds(5640, 3172, 1.5), true},
        {"3840 x 2160 at 4:4:4", holds(3840, 2160, 3), true},
        {"3000 x 2000 at 4:4:4", holds(3000, 2000, 3), false},
        {"2560 x 1600 at 4:4:4, light", holds(2560, 1600, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beside);
        TaskPool pool(2);
        DecodeGate gate(pool);
        Files files(&gate, &pool);
        files.add("largest", largest);
        files.add("baseline", 0);
        files.add("queued baseline", 0); // a light file wants the next slot
        files.add(c.beside, c.bytes);
        EXPECT_EQ(gate.waiting(), c.waits ? 1 : 0);
        for (auto& work : files.works)
            work->open();
        ASSERT_TRUE(waitFor([&] { return files.ended == 4; }));
    }
}
