// An error of the file store with one of its codes: "object-not-found", "unauthorized",
// "canceled", "quota-exceeded", "invalid-argument", "unknown".
#pragma once

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/plugin_error.h"

namespace kv::file_storage {

class StorageError : public PluginError {
public:
    StorageError(QString code, QString message)
        : PluginError(QStringLiteral("file_storage"), std::move(code), std::move(message))
    {
    }
};

// What a reference to no object gets.
inline StorageError objectNotFoundError()
{
    return StorageError(error_code::objectNotFound, QStringLiteral("No object exists at the desired reference."));
}

} // namespace kv::file_storage
