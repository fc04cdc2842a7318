// A thread of its own for a plug-in's work (an embedded store, a settings file): its jobs run one
// at a time in the order they came, and their answers go back to the UI thread. Ending it runs
// every job already queued first, so a write the application handed over just before the end is
// still done and answered.
#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace kv {

class SerialThread {
public:
    explicit SerialThread(const QString& name);
    // Runs the jobs still queued, then ends the thread.
    ~SerialThread();
    SerialThread(const SerialThread&) = delete;
    SerialThread& operator=(const SerialThread&) = delete;

    // Queues job for the thread; callable from any thread.
    void run(std::function<void()> job);

    // Returns once every job queued before the call has run; not from the thread itself.
    void waitForQueued();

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

} // namespace kv
