// The thread of one embedded store: its jobs run one at a time in the order they came, and their
// answers go back to the UI thread. Ending it runs every job already queued first, so a write the
// application handed over just before the end is still stored and answered.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace kv::cloud {

class StoreThread {
public:
    explicit StoreThread(const QString& name);
    // Runs the jobs still queued, then ends the thread.
    ~StoreThread();
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // Queues job for the thread; callable from any thread.
    void run(std::function<void()> job);

    // Runs fn on the UI thread later; dropped when the application object is gone.
    static void postToUi(std::function<void()> fn);

private:
    void runJobs();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_ending = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace kv::cloud
