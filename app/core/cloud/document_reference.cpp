/*
 * Addresses one document by its path. Reads go straight to the document store channel, while every
 * write is a WriteBatch holding a single operation, so single and batched writes share one route.
 * Parent and child collections are derived from the path text alone, without a call to the store.
 */
#include "core/cloud/document_reference.h"

#include "core/cloud/collection_reference.h"
#include "core/cloud/document_store_channel.h"
#include "core/cloud/write_batch.h"

namespace kv::cloud {

DocumentReference::DocumentReference(QString path)
    : m_path(std::move(path))
{
    // Checked at construction, so the methods below use the path without checking it again.
    detail::checkDocumentPath(m_path);
}

QString DocumentReference::id() const { return m_path.section(QLatin1Char('/'), -1); }

CollectionReference DocumentReference::parent() const
{
    // Drops the last segment: "users/x" gives "users".
    return CollectionReference(m_path.section(QLatin1Char('/'), 0, -2));
}

CollectionReference DocumentReference::collection(const QString& collectionPath) const
{
    return CollectionReference(m_path + QLatin1Char('/') + collectionPath);
}

QCoro::Task<DocumentSnapshot> DocumentReference::get(QStringList fields) const
{
    // Built before the await: GCC mishandles initializer lists that live across a suspension.
    ValueMap arguments{{Value("path"), Value(m_path)}};
    // An empty list leaves the "fields" argument out altogether instead of sending an empty one.
    if (!fields.isEmpty()) {
        ValueList names;
        for (const QString& name : fields)
            names.emplace_back(name);
        arguments.emplace_back(Value("fields"), Value(std::move(names)));
    }
    Value args(std::move(arguments));
    const Value reply = co_await detail::callDocumentStore(QString::fromLatin1("get"), std::move(args));
    co_return DocumentSnapshot::fromWire(reply);
}

QCoro::Task<void> DocumentReference::set(Fields data, SetOptions options) const
{
    // The batch lives in the coroutine frame, so it stays alive until the awaited commit has
    // finished.
    WriteBatch batch;
    batch.set(*this, std::move(data), options);
    co_await batch.commit();
}

QCoro::Task<void> DocumentReference::update(Fields data) const
{
    WriteBatch batch;
    batch.update(*this, std::move(data));
    co_await batch.commit();
}

QCoro::Task<void> DocumentReference::remove() const
{
    WriteBatch batch;
    batch.remove(*this);
    co_await batch.commit();
}

QCoro::Task<void> DocumentReference::create(Fields data) const
{
    WriteBatch batch;
    batch.create(*this, std::move(data));
    co_await batch.commit();
}

} // namespace kv::cloud
