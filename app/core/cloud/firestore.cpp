#include "core/cloud/firestore.h"

#include <QDebug>

namespace kv::cloud {

Firestore Firestore::instance() { return Firestore(); }

CollectionReference Firestore::collection(const QString& path) const { return CollectionReference(path); }

DocumentReference Firestore::doc(const QString& path) const { return DocumentReference(path); }

WriteBatch Firestore::batch() const { return WriteBatch(); }

QCoro::Task<bool> Firestore::commitAttempt(Transaction& transaction, int attempt)
{
    try {
        co_await transaction.commit();
        co_return true;
    } catch (const FirestoreException& e) {
        if (e.code() != QLatin1String("aborted") || attempt >= kTransactionMaxAttempts)
            throw;
        qDebug().noquote() << "Transaction attempt" << attempt << "conflicted; trying again";
    }
    co_return false;
}

} // namespace kv::cloud
