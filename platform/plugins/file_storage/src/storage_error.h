// An error of the file store with one of its codes: "object-not-found", "unauthorized",
// "canceled", "quota-exceeded", "invalid-argument", "unknown".
#pragma once

#include <QString>

#include <stdexcept>

namespace kv::file_storage {

class StorageError : public std::runtime_error {
public:
    StorageError(QString code, QString message)
        : std::runtime_error(QStringLiteral("[file_storage/%1] %2").arg(code, message).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
    {
    }
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

} // namespace kv::file_storage
