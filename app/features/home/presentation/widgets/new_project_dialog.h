// Names a new project and asks the projects container to create it. Stays open until the
// project is created or the user cancels.
#pragma once

#include "core/bloc/request_lock.h"
#include "core/widgets/dialog_overlay.h"

#include <memory>

class QLineEdit;

namespace kv::home {

class ProjectBloc;

class NewProjectDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    explicit NewProjectDialog(QWidget* anchor);

    // Opens the dialog over the window of `anchor`; a click outside does not close it.
    static NewProjectDialog* showOver(QWidget* anchor);

    QLineEdit* nameField() const { return m_nameField; }
    // Sends the creation; does nothing while one is under way.
    void submit();

private:
    QLineEdit* m_nameField;
    std::unique_ptr<core::RequestLock<ProjectBloc>> m_createLock;
};

} // namespace kv::home
