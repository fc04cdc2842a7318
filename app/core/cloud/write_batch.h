// Writes collected and committed together: all apply or none.
#pragma once

#include "core/cloud/document_reference.h"
#include "core/cloud/field_value.h"

#include <QCoroTask>

namespace kv::cloud {

class WriteBatch {
public:
    WriteBatch& set(const DocumentReference& ref, Fields data, SetOptions options = {});
    WriteBatch& update(const DocumentReference& ref, Fields data);
    WriteBatch& remove(const DocumentReference& ref);
    WriteBatch& create(const DocumentReference& ref, Fields data);

    int size() const { return int(m_writes.size()); }
    // Commits once; any failing write (e.g. update of a missing document) fails the whole batch.
    QCoro::Task<void> commit();

private:
    friend class Transaction;
    ValueList m_writes;
};

} // namespace kv::cloud
