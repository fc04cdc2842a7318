// One attempt of a transaction: reads first, then writes; committed by Firestore::runTransaction.
#pragma once

#include "core/cloud/write_batch.h"

#include <QCoroTask>

namespace kv::cloud {

class Transaction {
public:
    // Records the version read; the commit fails with "aborted" if the document changed since.
    // `fields` as for DocumentReference::get: the version is the whole document's.
    QCoro::Task<DocumentSnapshot> get(DocumentReference ref, QStringList fields = {});
    Transaction& set(const DocumentReference& ref, Fields data, SetOptions options = {});
    Transaction& update(const DocumentReference& ref, Fields data);
    Transaction& remove(const DocumentReference& ref);
    Transaction& create(const DocumentReference& ref, Fields data);

    // Used by runTransaction.
    QCoro::Task<void> commit();

private:
    WriteBatch m_writes;
    ValueList m_preconditions;
};

} // namespace kv::cloud
