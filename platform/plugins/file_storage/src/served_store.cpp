/*
 * A request thread that finds no reader queues one question to the UI thread and sleeps on a
 * condition variable until an answer, a close or the timeout ends the wait. The reader, the flags
 * and the answer count sit behind one mutex, while the root provider is called with that mutex
 * free. Threads that arrive while a question is open share its answer.
 */
#include "served_store.h"

#include <chrono>

namespace kv::file_storage {

namespace {

// Long enough for a busy UI thread; a request that still has no answer gets "unavailable".
constexpr std::chrono::seconds kUiAnswerTimeout{5};

} // namespace

ServedStore::ServedStore(RootProvider rootProvider) : m_rootProvider(std::move(rootProvider)) {}

void ServedStore::publish(const QString& root)
{
    std::lock_guard lock(m_mutex);
    setRoot(root);
}

void ServedStore::setRoot(const QString& root)
{
    // The caller holds m_mutex. An unchanged root keeps the reader.
    if (!m_reader || m_reader->root() != root)
        m_reader = std::make_shared<ObjectReader>(root);
}

std::shared_ptr<ObjectReader> ServedStore::reader()
{
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return nullptr;
    if (m_reader)
        return m_reader;
    // Tells a new answer from none: with 3 seen, the wait ends at 4 even if there was no root.
    const quint64 seen = m_answers;
    if (!m_asking) {
        m_asking = true;
        QMetaObject::invokeMethod(&m_uiContext, [this]() { answerOnUiThread(); }, Qt::QueuedConnection);
    }
    m_answered.wait_for(lock, kUiAnswerTimeout, [this, seen]() { return m_closed || m_answers != seen; });
    return m_closed ? nullptr : m_reader;
}

void ServedStore::answerOnUiThread()
{
    const std::optional<QString> root = m_rootProvider();
    {
        std::lock_guard lock(m_mutex);
        m_asking = false;
        ++m_answers;
        if (root)
            setRoot(*root);
    }
    m_answered.notify_all();
}

void ServedStore::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_answered.notify_all();
}

} // namespace kv::file_storage
