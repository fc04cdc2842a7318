#pragma once

#include "kavisto/engine/plugin_registrar.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kv::plugins {

// Registers the storage channel and starts the loopback download server. A later call replaces
// the earlier instance (its server stops and its running uploads are canceled).
void registerFileStoragePlugin(PluginRegistrar& registrar);

// The port that download URLs name: the bound port, or the configured one when it was taken.
quint16 fileStorageDownloadPort();

// Why the latest registration's download server could not start (naming the port and the
// deployment setting that moves it), or none. Stored download URLs name that port, so the cloud
// app then fails to start with this text.
std::optional<QString> fileStorageStartFailure();

// For tests that run side by side: the port the next registration listens on (0: any free port).
void setFileStorageServerPortForTesting(quint16 port);

} // namespace kv::plugins
