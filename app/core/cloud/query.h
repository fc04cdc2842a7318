// A query on one collection: equality filters, document-id membership, one order, a limit.
#pragma once

#include "core/cloud/document_snapshot.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kv::cloud {

class Query {
public:
    explicit Query(QString collectionPath);

    // Documents whose field (name or dotted path) equals the value, kinds included (5 ≠ 5.0).
    Query where(const QString& field, Value isEqualTo) const;
    // Documents whose id is one of these (at most 10; the query fails with "invalid-argument").
    Query whereDocumentIdIn(QStringList ids) const;
    Query orderBy(const QString& field, bool descending = false) const;
    Query limit(int count) const;

    // Without an order, documents come in document-id order.
    QCoro::Task<QuerySnapshot> get() const;

protected:
    QString m_collectionPath;

private:
    std::vector<std::pair<QString, Value>> m_filters;
    std::optional<QStringList> m_documentIds;
    std::optional<QString> m_orderBy;
    bool m_descending = false;
    std::optional<int> m_limit;
};

} // namespace kv::cloud
