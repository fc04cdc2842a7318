#include "kavisto/channels/serial_thread.h"

#include "kavisto/channels/log_categories.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <future>

namespace kv {

SerialThread::SerialThread(const QString& name) : m_thread(QThread::create([this]() { runJobs(); }))
{
    m_thread->setObjectName(name);
    m_thread->start();
}

SerialThread::~SerialThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread->wait();
}

void SerialThread::run(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialThread::waitForQueued()
{
    // Shared with the job, so the promise outlives its last use on the thread.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    run([ran]() { ran->set_value(); });
    done.wait();
}

void SerialThread::postToUi(std::function<void()> fn)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(fn), Qt::QueuedConnection);
}

void SerialThread::runJobs()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [this]() { return m_ending || !m_jobs.empty(); });
        // The end waits until the queue is empty.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& error) {
            qCWarning(lcChannels).noquote() << "Thread" << m_thread->objectName() << "job failed:" << error.what();
        }
        // Whatever the job captured is freed before the next one starts.
        job = nullptr;
        lock.lock();
    }
}

} // namespace kv
