#include "core/utils/ended_on_worker.h"

#include <QThreadPool>

namespace kv::core {

void endOnWorker(std::function<void()> job)
{
    // One thread, so frees keep their order and take one core at most; never destroyed, since a
    // value may end while the process does.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        return threads;
    }();
    pool->start(std::move(job));
}

} // namespace kv::core
