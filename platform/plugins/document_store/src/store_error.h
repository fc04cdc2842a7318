// An error of the store with its code ("not-found", "aborted", ...) and message.
#pragma once

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/plugin_error.h"

namespace kv::document_store {

class StoreError : public PluginError {
public:
    StoreError(QString code, QString message)
        : PluginError(QStringLiteral("document_store"), std::move(code), std::move(message))
    {
    }
};

[[noreturn]] inline void throwInvalid(const QString& message)
{
    throw StoreError(error_code::invalidArgument, message);
}

} // namespace kv::document_store
