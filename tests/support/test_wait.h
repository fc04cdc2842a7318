// Waiting in tests without fixed sleeps.
#pragma once

#include <chrono>
#include <functional>

namespace kv::test {

// Runs the UI thread's event loop until `condition` holds, looking at it after every batch of
// events; false when it did not hold within `limit`.
[[nodiscard]] bool waitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::seconds(60));

// Runs the UI thread's queued work until it is quiet: every event posted so far has run, and so
// has everything those events posted in turn. For checking that something did NOT happen once
// the work that could cause it has run. Work still on another thread, or behind a timer, is not
// waited for: wait on its outcome first. False if it never went quiet within the limit.
[[nodiscard]] bool settle(std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

} // namespace kv::test
