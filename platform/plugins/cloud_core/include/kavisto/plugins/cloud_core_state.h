// The default cloud app of the embedded store, for the other cloud plug-ins to link against.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kv::cloud {

struct CloudCoreOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosBundleId;
    bool operator==(const CloudCoreOptions&) const = default;
};

struct CloudCoreError {
    QString code;
    QString message;
};

// Lives on the UI thread; one per process.
class CloudCoreState {
public:
    static CloudCoreState& instance();

    // Opens or creates <XDG data>/kavisto/cloud/<projectId>/. Again with the same options it
    // succeeds without change; with other options it fails with "duplicate-app".
    std::optional<CloudCoreError> initialize(const CloudCoreOptions& options);

    bool isInitialized() const { return m_root.has_value(); }
    // The absolute data root, without a trailing slash; nothing until initialised.
    std::optional<QString> dataRoot() const { return m_root; }
    const CloudCoreOptions& options() const { return m_options; }

    // The root every project's data would get; used by tests to look at the store.
    static QString dataRootFor(const QString& projectId);

private:
    std::optional<QString> m_root;
    CloudCoreOptions m_options;
};

} // namespace kv::cloud
