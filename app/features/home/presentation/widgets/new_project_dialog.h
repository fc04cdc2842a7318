// Names a new project and asks the projects container to create it. Stays open until the
// project is created or the user cancels.
#pragma once

#include "core/widgets/dialog_overlay.h"

class QLineEdit;

namespace kv::home {

class NewProjectDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    explicit NewProjectDialog(QWidget* anchor);

    // Opens the dialog over the window of `anchor`; a click outside does not close it.
    static NewProjectDialog* showOver(QWidget* anchor);

    QLineEdit* nameField() const { return m_nameField; }
    void submit();

private:
    QLineEdit* m_nameField;
};

} // namespace kv::home
