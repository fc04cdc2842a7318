/*
 * Queues writes in a WriteBatch and gathers a path and version for each completed read. Nothing is
 * written until commit, which sends both lists in a single call, letting the store check the reads
 * and apply the writes together.
 */
#include "core/cloud/transaction.h"

#include "core/cloud/document_store_channel.h"

namespace kv::cloud {

QCoro::Task<DocumentSnapshot> Transaction::get(DocumentReference ref, QStringList fields)
{
    DocumentSnapshot snapshot = co_await ref.get(std::move(fields));
    // Reached only when the read succeeded; a read that throws leaves no precondition behind.
    m_preconditions.push_back(Value(ValueMap{{Value("path"), Value(snapshot.path())},
                                             {Value("version"), Value(snapshot.version())}}));
    co_return snapshot;
}

Transaction& Transaction::set(const DocumentReference& ref, Fields data, SetOptions options)
{
    m_writes.set(ref, std::move(data), options);
    return *this;
}

Transaction& Transaction::update(const DocumentReference& ref, Fields data)
{
    m_writes.update(ref, std::move(data));
    return *this;
}

Transaction& Transaction::remove(const DocumentReference& ref)
{
    m_writes.remove(ref);
    return *this;
}

Transaction& Transaction::create(const DocumentReference& ref, Fields data)
{
    m_writes.create(ref, std::move(data));
    return *this;
}

QCoro::Task<void> Transaction::commit()
{
    ValueMap args{{Value("writes"), Value(std::move(m_writes.m_writes))},
                  {Value("preconditions"), Value(std::move(m_preconditions))}};
    // Both lists are emptied before the await, so even after a failed call this object no longer
    // holds the attempt's writes or reads.
    m_writes.m_writes.clear();
    m_preconditions.clear();
    co_await detail::callDocumentStore(QString::fromLatin1("commit"), Value(std::move(args)));
}

} // namespace kv::cloud
