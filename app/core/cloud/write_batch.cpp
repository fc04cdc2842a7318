/*
 * Collects writes as channel entries in call order and hands them over in one commit call. The
 * mutators only append and return the batch, so calls can be chained; repeated writes to one
 * document stay separate entries.
 */
#include "core/cloud/write_batch.h"

#include "core/cloud/document_store_channel.h"

namespace kv::cloud {

WriteBatch& WriteBatch::set(const DocumentReference& ref, Fields data, SetOptions options)
{
    m_writes.push_back(detail::writeEntry(QStringLiteral("set"), ref.path(), std::move(data), options.merge));
    return *this;
}

WriteBatch& WriteBatch::update(const DocumentReference& ref, Fields data)
{
    m_writes.push_back(detail::writeEntry(QStringLiteral("update"), ref.path(), std::move(data)));
    return *this;
}

WriteBatch& WriteBatch::remove(const DocumentReference& ref)
{
    m_writes.push_back(detail::writeEntry(QStringLiteral("delete"), ref.path()));
    return *this;
}

WriteBatch& WriteBatch::create(const DocumentReference& ref, Fields data)
{
    m_writes.push_back(detail::writeEntry(QStringLiteral("create"), ref.path(), std::move(data)));
    return *this;
}

QCoro::Task<void> WriteBatch::commit()
{
    // A batch reads nothing, so its precondition list is empty, in the same argument form that
    // Transaction sends.
    ValueMap args{{Value("writes"), Value(std::move(m_writes))}, {Value("preconditions"), Value(ValueList{})}};
    // Emptied before the await, so size() is 0 even if the call then fails.
    m_writes.clear();
    co_await detail::callDocumentStore(QString::fromLatin1("commit"), Value(std::move(args)));
}

} // namespace kv::cloud
