// The default cloud app: initialised once at start with the deployment's cloud options.
#pragma once

#include <QCoroTask>
#include <QString>

namespace kv::cloud {

struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosBundleId;

    // The cloudOptions deployment setting.
    static CloudOptions fromDeploymentSettings();
    bool operator==(const CloudOptions&) const = default;
};

class CloudApp {
public:
    // Opens (or creates) the data root through the cloud core plug-in. Throws CloudException
    // ("[core/<code>] ...") on failure. Initialising again with the same options is harmless.
    static QCoro::Task<void> initializeApp(CloudOptions options);
    static bool isInitialized();
    // The options of the default app; empty until initialised.
    static const CloudOptions& options();
};

} // namespace kv::cloud
