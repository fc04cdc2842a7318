// The default cloud app of the embedded store, for the other cloud plug-ins to link against.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLockFile;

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
    ~CloudCoreState();

    // Opens or creates <XDG data>/kavisto/cloud/<projectId>/, private to the user, and locks it
    // for this process until the application object ends. Fails with "failed-precondition"
    // while another process holds the lock. Again with the same options it succeeds without
    // change; with other options it fails with "duplicate-app".
    std::optional<CloudCoreError> initialize(const CloudCoreOptions& options);

    bool isInitialized() const { return m_root.has_value(); }
    // The absolute data root, without a trailing slash; nothing until initialised. Set only
    // while this process holds the root's lock, so whatever opens a store under it is that
    // store's only user (and may clear what an earlier run left behind).
    std::optional<QString> dataRoot() const { return m_root; }
    const CloudCoreOptions& options() const { return m_options; }

    // What another cloud plug-in needs in order to run, checked once this process holds the data
    // root: an error fails the start with it. One per name; a later one replaces it.
    using StartCheck = std::function<std::optional<CloudCoreError>()>;
    void setStartCheck(const QString& name, StartCheck check);

    // The root every project's data would get; used by tests to look at the store.
    static QString dataRootFor(const QString& projectId);
    // The lock file inside that root.
    static QString lockFileFor(const QString& projectId);

private:
    CloudCoreState() = default;
    // Lets go of the data root as the application ends, before its folders may be cleaned up.
    static void endRun();

    std::optional<QString> m_root;
    CloudCoreOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    std::map<QString, StartCheck> m_startChecks;
};

} // namespace kv::cloud
