#include "core/logging/log_categories.h"

namespace kv {

// QtInfoMsg: debug lines stay off until a logging rule turns them on.
Q_LOGGING_CATEGORY(lcApp, "kavisto.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "kavisto.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProjects, "kavisto.projects", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "kavisto.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSelection, "kavisto.selection", QtInfoMsg)
Q_LOGGING_CATEGORY(lcImport, "kavisto.import", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExport, "kavisto.export", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSync, "kavisto.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHandover, "kavisto.handover", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlbum, "kavisto.album", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDistribution, "kavisto.distribution", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPortfolio, "kavisto.portfolio", QtInfoMsg)
Q_LOGGING_CATEGORY(lcImages, "kavisto.images", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPdf, "kavisto.pdf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "kavisto.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetwork, "kavisto.network", QtInfoMsg)

} // namespace kv
