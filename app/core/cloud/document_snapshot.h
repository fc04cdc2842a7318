// Results of reads: one document, or the documents of a query.
#pragma once

#include "core/cloud/field_value.h"
#include "core/cloud/timestamp.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kv::cloud {

class DocumentReference;

class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    // From the store's wire form; throws FirestoreException("internal") on a malformed value.
    static DocumentSnapshot fromWire(const Value& value);

    QString id() const;
    const QString& path() const { return m_path; }
    DocumentReference reference() const;
    bool exists() const { return m_exists; }
    // Empty when the document does not exist.
    const Fields& data() const;
    // A field by name or dotted path ("a.b"); null when absent.
    Value get(const QString& fieldPath) const;
    // The store's version of the document, 0 when missing; used by transactions.
    int64_t version() const { return m_version; }
    std::optional<Timestamp> createTime() const { return m_createTime; }
    std::optional<Timestamp> updateTime() const { return m_updateTime; }

private:
    QString m_path;
    bool m_exists = false;
    // Shared by copies; a large document's data ends on a worker (see ended_on_worker.h).
    std::shared_ptr<const Fields> m_data;
    int64_t m_version = 0;
    std::optional<Timestamp> m_createTime;
    std::optional<Timestamp> m_updateTime;
};

class QuerySnapshot {
public:
    QuerySnapshot() = default;
    static QuerySnapshot fromWire(const Value& value);

    const std::vector<DocumentSnapshot>& docs() const { return m_docs; }
    bool empty() const { return m_docs.empty(); }
    int size() const { return int(m_docs.size()); }

private:
    std::vector<DocumentSnapshot> m_docs;
};

} // namespace kv::cloud
