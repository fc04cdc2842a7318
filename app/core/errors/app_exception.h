// An error the application raises with a message of its own. Its text form is "Exception: "
// followed by the message, so an error that wraps it shows each prefix in turn.
#pragma once

#include <QString>

#include <stdexcept>

namespace kv::core {

class AppException : public std::runtime_error {
public:
    explicit AppException(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString()), m_message(message)
    {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kv::core
