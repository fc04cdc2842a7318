// An error of the store with its code ("not-found", "aborted", ...) and message.
#pragma once

#include <QString>

#include <stdexcept>

namespace kv::document_store {

class StoreError : public std::runtime_error {
public:
    StoreError(QString code, QString message)
        : std::runtime_error(QStringLiteral("[document_store/%1] %2").arg(code, message).toStdString())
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

[[noreturn]] inline void throwInvalid(const QString& message)
{
    throw StoreError(QStringLiteral("invalid-argument"), message);
}

} // namespace kv::document_store
