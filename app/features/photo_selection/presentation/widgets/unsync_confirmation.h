// The question asked before an un-sync that would take files the client picked out of the
// cloud, and their picks with them; an un-sync of files without picks goes at once.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kv::photo_selection {

// Runs `unsync` at once when `pickedFiles` is 0; otherwise asks over the window of `anchor`,
// naming how many picked files go, with "Cancel" as the default, and runs `unsync` only when
// the user confirms with the button labelled `action`.
void confirmUnsync(QWidget* anchor, const QString& action, int pickedFiles, std::function<void()> unsync);

} // namespace kv::photo_selection
