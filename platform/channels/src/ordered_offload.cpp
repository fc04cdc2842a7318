#include "kavisto/channels/ordered_offload.h"

#include "kavisto/channels/log_categories.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace kv {

namespace {

// A job whose work fails still takes its turn, so the ones behind it are not held up forever.
OrderedOffload::Finish runWork(const OrderedOffload::Work& work)
{
    try {
        return work();
    } catch (const std::exception& error) {
        qCWarning(lcChannels).noquote() << "A channel job failed:" << error.what();
        return {};
    }
}

} // namespace

OrderedOffload::OrderedOffload() : m_pool(std::make_unique<QThreadPool>())
{
    // Its own threads: long image jobs in the global pool must not hold up replies.
    m_pool->setMaxThreadCount(2);
}

OrderedOffload::~OrderedOffload()
{
    m_pool->waitForDone();
}

void OrderedOffload::add(const QString& key, bool heavy, Work work)
{
    QCoreApplication* application = QCoreApplication::instance();
    const bool queued = m_queues.contains(key);
    if (!queued && (!heavy || !application)) {
        work()();
        return;
    }
    auto job = std::make_shared<Job>();
    m_queues[key].push_back(job);
    if (!heavy || !application) {
        // Something of this key is still on a worker, so this one waits its turn.
        job->finish = runWork(work);
        job->ready = true;
        return;
    }
    QPointer<QCoreApplication> target(application);
    m_pool->start([this, key, job, target, work = std::move(work)] {
        Finish finish = runWork(work);
        if (target.isNull())
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [this, key, job, finish = std::move(finish)]() mutable {
                job->finish = std::move(finish);
                job->ready = true;
                finishReady(key);
            },
            Qt::QueuedConnection);
    });
}

void OrderedOffload::finishReady(const QString& key)
{
    // A Finish may add jobs or, through a nested event loop, finish others: look again each time.
    while (true) {
        const auto queue = m_queues.find(key);
        if (queue == m_queues.end() || !queue->second.front()->ready)
            return;
        Finish finish = std::move(queue->second.front()->finish);
        queue->second.pop_front();
        if (queue->second.empty())
            m_queues.erase(queue);
        // The jobs behind it still finish when one fails.
        try {
            if (finish)
                finish();
        } catch (const std::exception& error) {
            qCWarning(lcChannels).noquote() << "Finishing a job of channel" << key << "failed:" << error.what();
        }
    }
}

int OrderedOffload::pending(const QString& key) const
{
    const auto queue = m_queues.find(key);
    return queue == m_queues.end() ? 0 : int(queue->second.size());
}

OrderedOffload& OrderedOffload::replies()
{
    // Never destroyed: a worker may still post back while the process ends.
    static auto* instance = new OrderedOffload;
    return *instance;
}

OrderedOffload& OrderedOffload::calls()
{
    static auto* instance = new OrderedOffload;
    return *instance;
}

} // namespace kv
