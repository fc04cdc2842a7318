/*
 * Hands out references and batches, and sets the retry rules that runTransaction gives to the
 * retry helper. The retry policy is the one thing a Firestore object stores.
 */
#include "core/cloud/firestore.h"

#include "core/logging/log_categories.h"
#include "kavisto/channels/error_codes.h"

namespace kv::cloud {

Firestore Firestore::instance() { return Firestore(); }

CollectionReference Firestore::collection(const QString& path) const { return CollectionReference(path); }

DocumentReference Firestore::doc(const QString& path) const { return DocumentReference(path); }

WriteBatch Firestore::batch() const { return WriteBatch(); }

core::RetryPolicy Firestore::defaultTransactionRetry()
{
    core::RetryPolicy policy;
    // Five attempts leave at most four waits, with upper bounds of 20, 40, 80 and 160 ms.
    policy.attempts = kTransactionMaxAttempts;
    policy.backoffStep = std::chrono::milliseconds(20);
    policy.growth = core::BackoffGrowth::doubling;
    policy.jitter = 0.5;
    return policy;
}

Firestore Firestore::withTransactionRetry(core::RetryPolicy policy) const
{
    Firestore copy(*this);
    copy.m_transactionRetry = std::move(policy);
    return copy;
}

bool Firestore::retryableConflict(const std::exception_ptr& error, int attempt)
{
    try {
        // Rethrowing gives access to the type behind the pointer, which must not be null. Errors
        // other than "aborted", the handler's own included, end the retries.
        std::rethrow_exception(error);
    } catch (const FirestoreException& e) {
        if (e.code() != error_code::aborted)
            return false;
        qCDebug(lcStore).noquote() << "Transaction attempt" << attempt << "conflicted";
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace kv::cloud
