// The logging categories of the platform side: the engine, the channels, the plug-ins and the
// store behind them. Every part of the platform loads this library, so each category is declared
// once here. Debug lines are off by default; turn a category on with, for example,
// QT_LOGGING_RULES="kavisto.store.debug=true".
#pragma once

#include <QLoggingCategory>

namespace kv {

Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcChannels)
Q_DECLARE_LOGGING_CATEGORY(lcPlugins)
Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace kv
