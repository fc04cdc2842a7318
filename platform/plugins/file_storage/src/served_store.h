// The metadata the download server reads, handed to the server's threads. The data root is known
// on the UI thread only, where the cloud app is set up: the plug-in passes it on whenever it sees
// it, and a request that comes before that asks the UI thread once and waits for the answer.
#pragma once

#include "object_reader.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kv::file_storage {

class ServedStore {
public:
    // Called on the UI thread: the current data root, or none while the cloud app is not set up.
    using RootProvider = std::function<std::optional<QString>()>;

    // Made on the UI thread.
    explicit ServedStore(RootProvider rootProvider);
    ServedStore(const ServedStore&) = delete;
    ServedStore& operator=(const ServedStore&) = delete;

    // UI thread: the data root the plug-in works in.
    void publish(const QString& root);
    // Any thread: the reader, or null while there is no data root or after close().
    std::shared_ptr<ObjectReader> reader();
    // Releases the requests that wait for the UI thread and answers null from now on; called
    // before the server stops, so its threads can end.
    void close();

private:
    void answerOnUiThread();
    void setRoot(const QString& root);

    RootProvider m_rootProvider;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::shared_ptr<ObjectReader> m_reader;
    quint64 m_answers = 0;
    bool m_asking = false;
    bool m_closed = false;
    // Questions queued for the UI thread end with it.
    QObject m_uiContext;
};

} // namespace kv::file_storage
