/*
 * Builds a query by value: each builder method changes and returns a copy, so one base query can
 * serve several variants. Nothing is sent until get() packs the settings into one call and decodes
 * the reply. The constructor checks the collection path, so a bad one throws before a query
 * exists.
 */
#include "core/cloud/query.h"

#include "core/cloud/cloud_exception.h"
#include "core/cloud/document_store_channel.h"

namespace kv::cloud {

Query::Query(QString collectionPath)
    : m_collectionPath(std::move(collectionPath))
{
    detail::checkCollectionPath(m_collectionPath);
}

Query Query::where(const QString& field, Value isEqualTo) const
{
    Query q = *this;
    // Filters add up over repeated calls, whereas a second id list, order or limit replaces the
    // first.
    q.m_filters.emplace_back(field, std::move(isEqualTo));
    return q;
}

Query Query::whereDocumentIdIn(QStringList ids) const
{
    Query q = *this;
    q.m_documentIds = std::move(ids);
    return q;
}

Query Query::orderBy(const QString& field, bool descending) const
{
    Query q = *this;
    q.m_orderBy = field;
    q.m_descending = descending;
    return q;
}

Query Query::limit(int count) const
{
    Query q = *this;
    q.m_limit = count;
    return q;
}

QCoro::Task<QuerySnapshot> Query::get() const
{
    ValueList filters;
    for (const auto& [field, value] : m_filters)
        filters.push_back(Value(ValueList{Value(field), value}));
    // Stays null when no id list was set; a list that was set but is empty goes out as an empty
    // list.
    Value ids;
    if (m_documentIds) {
        ValueList list;
        for (const QString& id : *m_documentIds)
            list.push_back(Value(id));
        ids = Value(std::move(list));
    }
    ValueMap args{{Value("collection"), Value(m_collectionPath)},
                  {Value("filters"), Value(std::move(filters))},
                  {Value("documentIds"), ids},
                  {Value("orderBy"), m_orderBy ? Value(*m_orderBy) : Value()},
                  {Value("descending"), Value(m_descending)},
                  {Value("limit"), m_limit ? Value(*m_limit) : Value()}};
    // The members have all been read by now. Reading one after this await would require the query
    // object to outlive the call.
    const Value reply = co_await detail::callDocumentStore(QString::fromLatin1("query"), Value(std::move(args)));
    co_return QuerySnapshot::fromWire(reply);
}

} // namespace kv::cloud
