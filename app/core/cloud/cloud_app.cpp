/*
 * Sends the deployment's cloud options to the cloud core channel and, once that call succeeds,
 * keeps them in one process-wide state that the static getters read.
 */
#include "core/cloud/cloud_app.h"

#include "core/cloud/cloud_exception.h"
#include "core/platform/platform_channels.h"
#include "kavisto/channels/cloud_types.h"

#include <kavisto/deployment_settings.h>

namespace kv::cloud {

namespace {

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

struct AppState {
    bool initialized = false;
    CloudOptions options;
};

AppState& state()
{
    static AppState s;
    return s;
}

} // namespace

CloudOptions CloudOptions::fromDeploymentSettings()
{
    // The values are matched by position to the members of CloudOptions; all are QString, so a
    // changed order would still compile and mix them up.
    const auto& o = kv::deployment::cloudOptions;
    return {text(o.apiKey), text(o.appId), text(o.messagingSenderId),
            text(o.projectId), text(o.storageBucket), text(o.iosBundleId)};
}

QCoro::Task<void> CloudApp::initializeApp(CloudOptions options)
{
    // The options are copied here, not moved, because they are stored after the await.
    ValueMap args{{Value("apiKey"), Value(options.apiKey)},
                  {Value("appId"), Value(options.appId)},
                  {Value("messagingSenderId"), Value(options.messagingSenderId)},
                  {Value("projectId"), Value(options.projectId)},
                  {Value("storageBucket"), Value(options.storageBucket)},
                  {Value("iosBundleId"), Value(options.iosBundleId)}};
    try {
        co_await kv::app::invokeMethod(QString::fromLatin1(cloud_wire::kCloudCoreChannel),
                                       QString::fromLatin1("initializeApp"), Value(std::move(args)));
    } catch (const kv::app::PlatformException& e) {
        throw CloudException(QString::fromLatin1("core"), e.code(), e.message());
    }
    // Reached only when the call did not throw: a failed first attempt leaves the app
    // uninitialised with empty options, and a failed repeat keeps the earlier ones.
    state().initialized = true;
    state().options = std::move(options);
}

bool CloudApp::isInitialized() { return state().initialized; }

const CloudOptions& CloudApp::options() { return state().options; }

} // namespace kv::cloud
