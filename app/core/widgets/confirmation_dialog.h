// The question asked before something that cannot be undone: a title, a sentence, "Cancel" and
// a button in the error colour that goes ahead.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kv::core {

class DialogOverlay;

struct Confirmation {
    QString title;
    QString text;
    // The label of the button that goes ahead.
    QString action;
};

// Asks over the window of `anchor` and runs `onConfirm` only when the user presses the action
// button. "Cancel" has the focus and is the default, so Return answers the safe way. The
// dialog's parts are named for callers and tests: "confirmText", "cancelButton" and
// "confirmButton". Answers the dialog, which deletes itself when closed.
DialogOverlay* askToConfirm(QWidget* anchor, const Confirmation& confirmation, std::function<void()> onConfirm);

} // namespace kv::core
