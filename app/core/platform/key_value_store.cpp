/*
 * Maps get, set and remove onto method calls on one channel, with the key and value as named
 * arguments. Nothing is cached here, so each getString asks the platform again.
 */
#include "core/platform/key_value_store.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/key_value_store");
} // namespace

QCoro::Task<std::optional<QString>> KeyValueStore::getString(QString key)
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("get"), ValueMap{{QStringLiteral("key"), key}});
    co_return replyOptionalText(reply, QStringLiteral("Key-value store get"));
}

QCoro::Task<> KeyValueStore::setString(QString key, QString value)
{
    // The reply's value is dropped, but awaiting it lets a failure reach the caller as an
    // exception.
    co_await invokeMethod(kChannel, QStringLiteral("set"),
                          ValueMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
}

QCoro::Task<> KeyValueStore::remove(QString key)
{
    co_await invokeMethod(kChannel, QStringLiteral("remove"), ValueMap{{QStringLiteral("key"), key}});
}

} // namespace kv::app
