// The document database of the default cloud app.
#pragma once

#include "core/cloud/cloud_exception.h"
#include "core/cloud/collection_reference.h"
#include "core/cloud/document_reference.h"
#include "core/cloud/query.h"
#include "core/cloud/transaction.h"
#include "core/cloud/write_batch.h"
#include "core/utils/retry.h"

#include <QCoroTask>

#include <type_traits>
#include <utility>

namespace kv::cloud {

class Firestore {
public:
    static constexpr int kTransactionMaxAttempts = 5;

    // Cheap to copy; every copy talks to the same store.
    static Firestore instance();

    CollectionReference collection(const QString& path) const;
    DocumentReference doc(const QString& path) const;
    WriteBatch batch() const;

    // Up to 5 attempts; after a conflict a random wait of 10 to 20 ms, doubling with each further
    // one, so that transactions that conflicted do not meet again at once.
    static core::RetryPolicy defaultTransactionRetry();
    // A copy whose transactions retry as `policy` says (its `attemptLimit` is not used).
    Firestore withTransactionRetry(core::RetryPolicy policy) const;

    // Runs handler(transaction, args...) and commits its writes; when a document it read changed
    // meanwhile ("aborted"), runs it again after a wait, up to 5 attempts in all. Pass what the
    // handler needs as arguments: coroutine lambdas must not capture.
    template <class Handler, class... Args>
    auto runTransaction(Handler handler, Args... args) const
        -> std::invoke_result_t<Handler, Transaction&, Args...>
    {
        using Result = typename std::invoke_result_t<Handler, Transaction&, Args...>::value_type;
        return core::retrying<Result>(
            [handler, args...] { return attemptTransaction<Result>(handler, args...); }, m_transactionRetry,
            &retryableConflict);
    }

private:
    template <class Result, class Handler, class... Args>
    static QCoro::Task<Result> attemptTransaction(Handler handler, Args... args)
    {
        Transaction transaction;
        if constexpr (std::is_void_v<Result>) {
            co_await handler(transaction, args...);
            co_await transaction.commit();
        } else {
            Result result = co_await handler(transaction, args...);
            co_await transaction.commit();
            co_return result;
        }
    }

    // True for "aborted": a document the attempt read changed before its commit.
    static bool retryableConflict(const std::exception_ptr& error, int attempt);

    core::RetryPolicy m_transactionRetry = defaultTransactionRetry();
};

} // namespace kv::cloud
