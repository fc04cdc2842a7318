/*
 * Answers the method channel through which the application starts the cloud core. An initializeApp
 * call has its arguments gathered into options, the process-wide CloudCoreState takes them, and
 * the answer is either that state's error or the app name with the data root. A call to another
 * method is refused before the state is touched.
 */
#include "kavisto/plugins/cloud_core.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/log_categories.h"
#include "kavisto/channels/method_channel.h"
#include "kavisto/plugins/cloud_core_state.h"

#include <memory>

namespace kv::plugins {

namespace {

// A missing argument and one of the wrong type both become an empty text. For projectId,
// initialize() then refuses the empty value; it does not check the other options itself.
QString textArgument(const Value& args, const char* key)
{
    const Value* v = args.find(QString::fromLatin1(key));
    return v && v->isString() ? v->toString() : QString();
}

void handleCall(const MethodCall& call, const MethodChannel::ResultCallback& result)
{
    if (call.method != QLatin1String("initializeApp")) {
        result(MethodResult::failure(error_code::unimplemented,
                                     QStringLiteral("Unknown method %1").arg(call.method)));
        return;
    }
    const Value& a = call.arguments;
    const cloud::CloudCoreOptions options{textArgument(a, "apiKey"),    textArgument(a, "appId"),
                                          textArgument(a, "messagingSenderId"), textArgument(a, "projectId"),
                                          textArgument(a, "storageBucket"), textArgument(a, "iosBundleId")};
    auto& state = cloud::CloudCoreState::instance();
    if (auto error = state.initialize(options)) {
        qCWarning(lcPlugins).noquote() << "Cloud initialisation failed:" << error->code << error->message;
        result(MethodResult::failure(error->code, error->message));
        return;
    }
    // The root can be dereferenced here: initialize() returns no error only when m_root is set, by
    // this call or by an earlier one with equal options.
    result(MethodResult::success(Value(ValueMap{{Value("name"), Value("[DEFAULT]")},
                                                {Value("dataRoot"), Value(*state.dataRoot())}})));
}

} // namespace

void registerCloudCorePlugin(PluginRegistrar& registrar)
{
    // The channel lives as long as the registrar's messenger; the last registration wins.
    static std::unique_ptr<MethodChannel> channel;
    channel = std::make_unique<MethodChannel>(registrar.messenger(), QString::fromLatin1(cloud_wire::kCloudCoreChannel));
    channel->setMethodCallHandler(&handleCall);
}

} // namespace kv::plugins
