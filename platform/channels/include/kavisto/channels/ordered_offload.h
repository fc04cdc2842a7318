// Work on channel messages whose costly part (decoding a large reply, encoding large arguments)
// runs on a worker thread, while the messages of one channel still finish in the order they came.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QThreadPool;

namespace kv {

class OrderedOffload {
public:
    // What ends a job on the UI thread: hands its result on.
    using Finish = std::function<void()>;
    // Prepares a job's result and answers what hands it on; must not throw.
    using Work = std::function<Finish()>;

    OrderedOffload();
    ~OrderedOffload();
    OrderedOffload(const OrderedOffload&) = delete;
    OrderedOffload& operator=(const OrderedOffload&) = delete;

    // Called on the UI thread. A heavy job's work runs on a worker thread, a light one's at once;
    // each Finish runs on the UI thread after those of every earlier job of the same key. A light
    // job with nothing of its key ahead of it finishes before add() returns. Without an
    // application object, every job runs at once.
    void add(const QString& key, bool heavy, Work work);

    // Jobs of this key not finished yet.
    int pending(const QString& key) const;

    // Decoding of method-call replies, and encoding of method-call arguments.
    static OrderedOffload& replies();
    static OrderedOffload& calls();

private:
    struct Job {
        Finish finish;
        bool ready = false;
    };
    void finishReady(const QString& key);

    std::map<QString, std::deque<std::shared_ptr<Job>>> m_queues; // UI thread only
    std::unique_ptr<QThreadPool> m_pool;
};

} // namespace kv
