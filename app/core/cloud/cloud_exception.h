// Errors of the cloud plug-ins as the application sees them.
#pragma once

#include <QString>

#include <stdexcept>

namespace kv::cloud {

// what() reads "[<plugin>/<code>] <message>", e.g. "[document_store/not-found] No document at users/x".
class CloudException : public std::runtime_error {
public:
    CloudException(QString plugin, QString code, QString message);
    const QString& plugin() const { return m_plugin; }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    QString toString() const { return QString::fromUtf8(what()); }

private:
    QString m_plugin;
    QString m_code;
    QString m_message;
};

// A document database error: plugin "document_store".
class FirestoreException : public CloudException {
public:
    FirestoreException(QString code, QString message);
};

} // namespace kv::cloud
