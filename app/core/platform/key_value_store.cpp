#include "core/platform/key_value_store.h"

#include "core/platform/reply_values.h"

namespace kv::app {

namespace {
const QString kChannel = QStringLiteral("kavisto/key_value_store");

// Built outside the coroutines: GCC 12 rejects brace-initialised maps of literals in them.
Value keyArguments(const QString& key) { return ValueMap{{QStringLiteral("key"), key}}; }

Value setArguments(const QString& key, const QString& value)
{
    return ValueMap{{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

} // namespace

QCoro::Task<std::optional<QString>> KeyValueStore::getString(QString key)
{
    const Value reply = co_await invokeMethod(kChannel, QStringLiteral("get"), keyArguments(key));
    co_return replyOptionalText(reply, QStringLiteral("Key-value store get"));
}

QCoro::Task<> KeyValueStore::setString(QString key, QString value)
{
    co_await invokeMethod(kChannel, QStringLiteral("set"), setArguments(key, value));
}

QCoro::Task<> KeyValueStore::remove(QString key)
{
    co_await invokeMethod(kChannel, QStringLiteral("remove"), keyArguments(key));
}

} // namespace kv::app
