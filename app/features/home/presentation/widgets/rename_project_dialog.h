// Takes a new name for a project and asks the projects container to rename it.
#pragma once

#include "features/home/domain/entities/project_entity.h"
#include "core/widgets/dialog_overlay.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::home {

class RenameProjectDialog : public core::DialogOverlay {
    Q_OBJECT
public:
    // `index`: the project's position in the container's list.
    RenameProjectDialog(QWidget* anchor, ProjectEntity project, int index);

    // Opens the dialog over the window of `anchor`; a click outside closes it.
    static RenameProjectDialog* showOver(QWidget* anchor, const ProjectEntity& project, int index);

    QLineEdit* nameField() const { return m_nameField; }
    // The message under the field; empty while the name is fine.
    QString errorText() const;
    // Sends the rename and closes; once sent, nothing more is sent.
    void submit();

private:
    ProjectEntity m_project;
    int m_index;
    QLineEdit* m_nameField;
    QLabel* m_error;
    QPushButton* m_rename = nullptr;
};

} // namespace kv::home
