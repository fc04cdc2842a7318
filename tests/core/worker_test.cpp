// Work handed to a worker thread and awaited on the UI thread.
#include "core/utils/worker.h"
#include "test_await.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace kv::test {
namespace {

// Whoever holds the result decides where it is freed: nothing of the await keeps a copy, so a
// large result handed on to a worker is not freed on the UI thread after all.
TEST(OnWorker, TheAwaitedResultIsItsOnlyCopy)
{
    long holders = 0;
    await([&]() -> QCoro::Task<void> {
        const std::shared_ptr<int> result = co_await core::onWorker([] { return std::make_shared<int>(7); });
        holders = result.use_count();
    }());
    EXPECT_EQ(holders, 1);
}

TEST(OnWorker, TheWorksOwnErrorComesBackAsThrown)
{
    EXPECT_THROW(await(core::onWorker([]() -> int { throw std::invalid_argument("bad input"); })),
                 std::invalid_argument);
    EXPECT_THROW(await(core::onWorker([] { throw std::invalid_argument("bad input"); })), std::invalid_argument);
}

} // namespace
} // namespace kv::test
