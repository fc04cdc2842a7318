/*
 * Formats the what() text once at construction and keeps its parts for separate reading.
 */
#include "core/cloud/cloud_exception.h"

namespace kv::cloud {

// The base is initialised before the members, so the text is formatted before the strings are
// moved away.
CloudException::CloudException(QString plugin, QString code, QString message)
    : std::runtime_error(QStringLiteral("[%1/%2] %3").arg(plugin, code, message).toStdString())
    , m_plugin(std::move(plugin))
    , m_code(std::move(code))
    , m_message(std::move(message))
{
}

FirestoreException::FirestoreException(QString code, QString message)
    : CloudException(QStringLiteral("document_store"), std::move(code), std::move(message))
{
}

} // namespace kv::cloud
