// Calls on the file_storage plug-in's channel, with its errors as StorageException.
#pragma once

#include "core/cloud/storage.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/value.h"

#include <QCoroTask>

#include <stdexcept>
#include <variant>

namespace kv::cloud::storage_channel {

QCoro::Task<Value> call(QString method, Value arguments);

// Runs a reply decoder; a reply of the wrong shape becomes StorageException "unknown".
template <class F>
auto decoded(F&& decode) -> decltype(decode())
{
    try {
        return decode();
    } catch (const std::invalid_argument& error) {
        throw StorageException(error_code::unknown, QStringLiteral("malformed storage reply: ") + QString::fromUtf8(error.what()));
    } catch (const std::bad_variant_access&) {
        throw StorageException(error_code::unknown, QStringLiteral("malformed storage reply"));
    }
}

} // namespace kv::cloud::storage_channel
