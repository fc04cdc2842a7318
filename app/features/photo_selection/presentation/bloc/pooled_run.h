// Runs a long list of tasks through a task pool without queuing the whole list at once:
// queuing one task costs the UI thread a little, so thousands queued in one go would hold it
// for tens of milliseconds. The pool is given a few more tasks than it runs at a time, the
// next one each time the oldest has ended.
#pragma once

#include "core/utils/task_pool.h"

#include <QCoroTask>

#include <cstddef>
#include <deque>
#include <vector>

namespace kv::photo_selection {

// `makeTask(i)` gives the i-th task; the answers come back in order. `makeTask` must not throw.
template <class T, class MakeTask>
QCoro::Task<std::vector<T>> runPooled(core::TaskPool* pool, size_t count, MakeTask makeTask)
{
    const size_t ahead = size_t(pool->maxConcurrent()) * 4;
    std::deque<QCoro::Task<T>> pending;
    std::vector<T> results;
    results.reserve(count);
    size_t next = 0;
    const auto queueNext = [&] {
        const size_t index = next++;
        pending.push_back(pool->run([&makeTask, index] { return makeTask(index); }));
    };
    while (next < count && pending.size() < ahead)
        queueNext();
    while (!pending.empty()) {
        results.push_back(co_await std::move(pending.front()));
        pending.pop_front();
        if (next < count)
            queueNext();
    }
    co_return results;
}

} // namespace kv::photo_selection
