// The application's side of the channel boundary: the engine's C interface wrapped as a
// messenger, and method calls as coroutines.
#pragma once

#include "kavisto/channels/binary_messenger.h"
#include "kavisto/channels/method_codec.h"
#include "kavisto/engine/engine_api.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <stdexcept>

namespace kv::app {

// An error reply of a plug-in. what() reads "PlatformException(<code>, <message>)".
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, Value details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const Value& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    Value m_details;
};

// Installed once by the entry point; tests install their in-process engine's interface.
void installEngine(const KvEngineApi* api);
bool engineInstalled();
// The installed interface, or null.
const KvEngineApi* installedEngine();
// Sends to the platform's handlers; handlers set here receive what plug-ins send.
BinaryMessenger& appMessenger();
// The widget the root view is built into.
QWidget* rootWidget();
// Messages sent with a reply callback whose answer has not arrived yet. The engine answers each
// once, at the latest when it ends, so this falls back to zero.
int pendingReplyCount();

// Calls a method on a plug-in channel; an error reply throws PlatformException.
QCoro::Task<Value> invokeMethod(QString channel, QString method, Value arguments = {});

} // namespace kv::app
