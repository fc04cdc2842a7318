// The test helpers themselves: a time limit instead of a hang.
#include "test_await.h"
#include "test_gate.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <string>

TEST(TestAwait, GivesUpAtItsLimitNamingTheCallSite)
{
    kv::test::Gate never;
    std::string message;
    try {
        kv::test::await(never.wait(), std::chrono::milliseconds(50));
    } catch (const kv::test::AwaitTimedOut& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("test_helpers_test.cpp:15"), std::string::npos) << message;
    EXPECT_NE(message.find("50 ms"), std::string::npos) << message;
    // The abandoned task still finishes once its gate opens.
    never.open();
    EXPECT_TRUE(kv::test::settle());
}
