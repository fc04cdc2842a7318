// The logging categories of the application, one per area; the platform's own (engine,
// channels, plug-ins, store) come with them. What a user needs (a run started or ended, a
// failure) is logged at info or warning; per-file and per-lookup lines at debug, which is off
// by default. Turn a category on with, for example, QT_LOGGING_RULES="kavisto.sync.debug=true".
#pragma once

#include <kavisto/channels/log_categories.h>

namespace kv {

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcProjects)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcSelection)
Q_DECLARE_LOGGING_CATEGORY(lcImport)
Q_DECLARE_LOGGING_CATEGORY(lcExport)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcHandover)
Q_DECLARE_LOGGING_CATEGORY(lcAlbum)
Q_DECLARE_LOGGING_CATEGORY(lcDistribution)
Q_DECLARE_LOGGING_CATEGORY(lcPortfolio)
Q_DECLARE_LOGGING_CATEGORY(lcImages)
Q_DECLARE_LOGGING_CATEGORY(lcPdf)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

} // namespace kv
