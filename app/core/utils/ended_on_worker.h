// Large values whose last holder lets go on the UI thread still end on a worker: freeing tens of
// thousands of nested values takes the UI thread for tens of milliseconds.
#pragma once

#include <functional>
#include <memory>

class QThreadPool;

namespace kv::core {

// The one thread that frees large values. Edits of large documents run there too: their blocks
// then come from one heap of their own, not from the heaps of the image workers, where a tree
// kept alive would pin the memory that decoded photos leave behind.
QThreadPool* largeValueThread();

// Runs `job` on the one thread that frees large values, after the jobs handed over before it.
void endOnWorker(std::function<void()> job);

// `value` shared, freed on that thread when its last holder lets go, wherever that is.
template <class T>
std::shared_ptr<const T> sharedEndingOnWorker(T value)
{
    return std::shared_ptr<const T>(new T(std::move(value)), [](const T* held) { endOnWorker([held] { delete held; }); });
}

} // namespace kv::core
