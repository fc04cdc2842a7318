#include "core/utils/ended_on_worker.h"

#include <QThreadPool>

namespace kv::core {

QThreadPool* largeValueThread()
{
    // One thread, so frees keep their order and take one core at most; kept while idle, so that
    // its heap stays the same; never destroyed, since a value may end while the process does.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return pool;
}

void endOnWorker(std::function<void()> job)
{
    largeValueThread()->start(std::move(job));
}

} // namespace kv::core
