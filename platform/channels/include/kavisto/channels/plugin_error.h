// An error a plug-in answers with: a code ("not-found", "invalid-argument", ...) and a message.
// what() names the plug-in as well: "[<plug-in>/<code>] <message>".
#pragma once

#include <QString>

#include <stdexcept>

namespace kv {

class PluginError : public std::runtime_error {
public:
    PluginError(const QString& plugin, QString code, QString message)
        : std::runtime_error(QStringLiteral("[%1/%2] %3").arg(plugin, code, message).toStdString())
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

} // namespace kv
