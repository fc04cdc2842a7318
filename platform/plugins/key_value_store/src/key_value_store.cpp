/*
 * Answers the calls of the key-value channel by turning each into one operation on a KeyValueFile
 * and its outcome into a MethodResult. One KeyValueFile is shared by the calls; it has no lock of
 * its own, so the work is queued on a SerialThread, where the calls cannot overlap. The finished
 * answer then goes back to the UI thread.
 */
#include "kavisto/plugins/key_value_store.h"

#include "key_value_file.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/channels/serial_thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace kv::plugins {

namespace {

// An absent argument and one of another type both give nullopt; an empty text counts as present.
std::optional<QString> textArgument(const Value& arguments, const char* name)
{
    const Value* value = arguments.find(QString::fromLatin1(name));
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

MethodResult missingArgument(const char* name)
{
    return MethodResult::failure(error_code::invalidArgument,
                                 QStringLiteral("The argument \"%1\" must be a text").arg(QString::fromLatin1(name)));
}

MethodResult storeFailure(const QString& message)
{
    return MethodResult::failure(error_code::storeError, message);
}

MethodResult handle(KeyValueFile& store, const MethodCall& call)
{
    const QString& method = call.method;
    if (method == QLatin1String("getAll")) {
        nlohmann::ordered_json all;
        if (auto error = store.entries(all))
            return storeFailure(*error);
        ValueMap map;
        for (const auto& item : all.items())
            map.emplace_back(QString::fromStdString(item.key()), QString::fromStdString(item.value().get<std::string>()));
        return MethodResult::success(Value(std::move(map)));
    }

    // getAll is handled above because it takes no key. From here on the key is tested first, so an
    // unknown method without a text key answers invalidArgument, not notImplemented.
    const auto key = textArgument(call.arguments, "key");
    if (!key)
        return missingArgument("key");
    if (method == QLatin1String("get")) {
        std::optional<QString> value;
        if (auto error = store.get(*key, value))
            return storeFailure(*error);
        // When the store leaves the value unset the call still succeeds, with a default Value, so
        // the caller can tell it from a stored empty text.
        return MethodResult::success(value ? Value(*value) : Value());
    }
    if (method == QLatin1String("set")) {
        const auto value = textArgument(call.arguments, "value");
        if (!value)
            return missingArgument("value");
        if (auto error = store.set(*key, *value))
            return storeFailure(*error);
        return MethodResult::success({});
    }
    if (method == QLatin1String("remove")) {
        if (auto error = store.remove(*key))
            return storeFailure(*error);
        return MethodResult::success({});
    }
    return MethodResult::failure(error_code::notImplemented,
                                 QStringLiteral("Unknown key-value store method %1").arg(method));
}

} // namespace

QString keyValueStoreFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kavisto/key_value_store.json");
}

void registerKeyValueStorePlugin(PluginRegistrar& registrar)
{
    auto store = std::make_shared<KeyValueFile>(keyValueStoreFilePath());
    // A write waits for the disk (the new file is synced before it replaces the old one), which
    // can take a busy disk hundreds of milliseconds: the calls run on a thread of their own, one
    // at a time in the order they came, and answer on the UI thread. Its end waits for them.
    auto thread = std::make_shared<SerialThread>(QStringLiteral("key_value_store"));
    MethodChannel(registrar.messenger(), QStringLiteral("kavisto/key_value_store"))
        .setMethodCallHandler([store, thread](const MethodCall& call, MethodChannel::ResultCallback result) {
            // Without an application object there is no UI event loop to bring the answer back, so
            // the call runs and answers in place.
            if (!QCoreApplication::instance()) {
                result(handle(*store, call));
                return;
            }
            thread->run([store, call, result = std::move(result)]() {
                // The capture "answer" is computed while this lambda is built, still on the serial
                // thread; just result(answer) runs on the UI thread. Moving handle() into the body
                // would put the disk wait on the UI thread.
                SerialThread::postToUi([result, answer = handle(*store, call)]() { result(answer); });
            });
        });
}

} // namespace kv::plugins
