// The document database of the default cloud app.
#pragma once

#include "core/cloud/cloud_exception.h"
#include "core/cloud/collection_reference.h"
#include "core/cloud/document_reference.h"
#include "core/cloud/query.h"
#include "core/cloud/transaction.h"
#include "core/cloud/write_batch.h"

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

    // Runs handler(transaction, args...) and commits its writes; when a document it read changed
    // meanwhile ("aborted"), runs it again, up to 5 attempts in all. Pass what the handler needs
    // as arguments: coroutine lambdas must not capture.
    template <class Handler, class... Args>
    auto runTransaction(Handler handler, Args... args) const
        -> std::invoke_result_t<Handler, Transaction&, Args...>
    {
        using Result = typename std::invoke_result_t<Handler, Transaction&, Args...>::value_type;
        for (int attempt = 1;; ++attempt) {
            Transaction transaction;
            if constexpr (std::is_void_v<Result>) {
                co_await handler(transaction, args...);
                if (co_await commitAttempt(transaction, attempt))
                    co_return;
            } else {
                Result result = co_await handler(transaction, args...);
                if (co_await commitAttempt(transaction, attempt))
                    co_return result;
            }
        }
    }

private:
    // True when committed; false to try again after "aborted"; throws otherwise or on the last attempt.
    static QCoro::Task<bool> commitAttempt(Transaction& transaction, int attempt);
};

} // namespace kv::cloud
