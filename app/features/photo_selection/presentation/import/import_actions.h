// The three ways into an import: the file picker, the folder picker and a drop on the raw
// files panel. They only build nodes and hand them to the photo-selection container.
#pragma once

#include <QCoroTask>
#include <QStringList>

class QWidget;

namespace kv::photo_selection::import_actions {

// The file picker's pictures, or the folder picker's folder, sent as an import to the
// photo-selection container that `context` sees. Cancelling sends nothing.
QCoro::Task<void> importFiles(QWidget* context);
QCoro::Task<void> importFolders(QWidget* context);
// Dropped items sent as an import while `panel` is still shown.
QCoro::Task<void> importDroppedItems(QWidget* panel, QStringList paths);

} // namespace kv::photo_selection::import_actions
