// Runs a long list of tasks through a task pool without queuing the whole list at once:
// queuing one task costs the UI thread a little, so thousands queued in one go would hold it
// for tens of milliseconds. The pool is given a few more tasks than it runs at a time, the
// next one each time the oldest has ended.
#pragma once

#include "core/utils/task_pool.h"

#include <QCoroTask>

#include <cstddef>
#include <deque>
#include <exception>
#include <vector>

namespace kv::photo_selection {

// How many files an import or removal handles at once: the device's recommendation, or the
// CPU count without one.
QCoro::Task<int> filePoolSize();

// `makeTask(i)` gives the i-th task; the answers come back in order. A task that fails (or a
// `makeTask` that throws) stops the giving of further tasks, and its error is rethrown only
// after every task already given to the pool has ended: they may refer to the caller's frame.
template <class T, class MakeTask>
QCoro::Task<std::vector<T>> runPooled(core::TaskPool* pool, size_t count, MakeTask makeTask)
{
    const size_t ahead = size_t(pool->maxConcurrent()) * 4;
    std::deque<QCoro::Task<T>> pending;
    std::vector<T> results;
    results.reserve(count);
    std::exception_ptr failure;
    size_t next = 0;
    const auto queueNext = [&] {
        const size_t index = next++;
        pending.push_back(pool->run([&makeTask, index] { return makeTask(index); }));
    };
    while (next < count && pending.size() < ahead)
        queueNext();
    while (!pending.empty()) {
        try {
            T result = co_await std::move(pending.front());
            if (!failure)
                results.push_back(std::move(result));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        pending.pop_front();
        if (next < count && !failure)
            queueNext();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return results;
}

} // namespace kv::photo_selection
