// An error of the file store with one of its codes: "object-not-found", "unauthorized",
// "canceled", "quota-exceeded", "invalid-argument", "unknown".
#pragma once

#include "kavisto/channels/plugin_error.h"

namespace kv::file_storage {

class StorageError : public PluginError {
public:
    StorageError(QString code, QString message)
        : PluginError(QStringLiteral("file_storage"), std::move(code), std::move(message))
    {
    }
};

} // namespace kv::file_storage
