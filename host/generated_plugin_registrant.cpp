/*
 * Walks a constant table of plug-ins and calls each one's registration function with a registrar
 * the registry gives for its name. The table's order is the registration order.
 */
#include "generated_plugin_registrant.h"

#include "kavisto/channels/log_categories.h"
#include "kavisto/plugins/cloud_core.h"
#include "kavisto/plugins/connectivity.h"
#include "kavisto/plugins/device_info.h"
#include "kavisto/plugins/document_store.h"
#include "kavisto/plugins/drop_target.h"
#include "kavisto/plugins/file_picker.h"
#include "kavisto/plugins/file_selector.h"
#include "kavisto/plugins/file_storage.h"
#include "kavisto/plugins/key_value_store.h"
#include "kavisto/plugins/package_info.h"
#include "kavisto/plugins/share_sheet.h"
#include "kavisto/plugins/standard_dirs.h"
#include "kavisto/plugins/url_launcher.h"

#include <array>

namespace kv {

namespace {

// The name is both the key for the registrar and the text in the log.
struct PluginEntry {
    const char* name;
    void (*registerWith)(PluginRegistrar&);
};

// The size must match the rows: one too many does not compile, while one too few leaves a null
// function pointer that the loop would call.
constexpr std::array<PluginEntry, 13> kPlugins{{
    {"document_store", &plugins::registerDocumentStorePlugin},
    {"connectivity", &plugins::registerConnectivityPlugin},
    {"drop_target", &plugins::registerDropTargetPlugin},
    {"device_info", &plugins::registerDeviceInfoPlugin},
    {"file_picker", &plugins::registerFilePickerPlugin},
    {"file_selector", &plugins::registerFileSelectorPlugin},
    {"cloud_core", &plugins::registerCloudCorePlugin},
    {"file_storage", &plugins::registerFileStoragePlugin},
    {"package_info", &plugins::registerPackageInfoPlugin},
    {"standard_dirs", &plugins::registerStandardDirsPlugin},
    {"share_sheet", &plugins::registerShareSheetPlugin},
    {"key_value_store", &plugins::registerKeyValueStorePlugin},
    {"url_launcher", &plugins::registerUrlLauncherPlugin},
}};

} // namespace

void RegisterGeneratedPlugins(PluginRegistry& registry)
{
    int number = 0;
    for (const PluginEntry& plugin : kPlugins) {
        const QString name = QString::fromLatin1(plugin.name);
        plugin.registerWith(registry.registrarForPlugin(name));
        // Logged after the registration call returns, so the last line shows how far start-up got;
        // the first reads "Registered plug-in 1/13: document_store".
        qCInfo(lcPlugins).noquote() << QStringLiteral("Registered plug-in %1/%2: %3").arg(++number).arg(kPlugins.size()).arg(name);
    }
}

} // namespace kv
