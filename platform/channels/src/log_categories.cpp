/*
 * Defines four Qt logging categories whose debug messages are off unless logging rules enable
 * them.
 */
#include "kavisto/channels/log_categories.h"

namespace kv {

Q_LOGGING_CATEGORY(lcEngine, "kavisto.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcChannels, "kavisto.channels", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlugins, "kavisto.plugins", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "kavisto.store", QtInfoMsg)

} // namespace kv
