/*
 * Lets the user edit a project's name and passes the result to the ProjectBloc. Submitting trims
 * the text, checks it, and then either shows the refusal under the field or sends an UpdateProject
 * event and closes without waiting for the outcome. The enabled state of the Rename button also
 * serves as the mark that the event has been sent.
 */
#include "features/home/presentation/widgets/rename_project_dialog.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_time.h"
#include "features/home/domain/project_name_rule.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "core/widgets/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::home {

RenameProjectDialog::RenameProjectDialog(QWidget* anchor, ProjectEntity project, int index)
    : core::DialogOverlay(anchor, true)
    , m_project(std::move(project))
    , m_index(index)
    , m_nameField(new QLineEdit(panel()))
    , m_error(new QLabel(panel()))
{
    setObjectName(QStringLiteral("renameProjectDialog"));
    panelLayout()->addWidget(core::dialog_parts::title(QStringLiteral("Rename Project"), panel()));
    panelLayout()->addWidget(core::dialog_parts::line(QStringLiteral("Enter a new name for your project"), panel()));
    m_nameField->setText(m_project.name());
    m_nameField->setPlaceholderText(QStringLiteral("Project name"));
    panelLayout()->addWidget(m_nameField);
    m_error->setObjectName(QStringLiteral("nameError"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::error.name()));
    m_error->setFont(core::getNormalTextStyle(12).font);
    m_error->hide();
    panelLayout()->addWidget(m_error);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = core::dialog_parts::textButton(QStringLiteral("Cancel"), panel());
    m_rename = core::dialog_parts::mainButton(QStringLiteral("Rename"), panel());
    buttons->addWidget(cancel);
    buttons->addWidget(m_rename);
    panelLayout()->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_rename, &QPushButton::clicked, this, &RenameProjectDialog::submit);
    connect(m_nameField, &QLineEdit::returnPressed, this, &RenameProjectDialog::submit);
}

RenameProjectDialog* RenameProjectDialog::showOver(QWidget* anchor, const ProjectEntity& project, int index)
{
    auto* dialog = new RenameProjectDialog(anchor, project, index);
    dialog->open();
    dialog->m_nameField->setFocus();
    // With the old name selected, typing replaces it at once.
    dialog->m_nameField->selectAll();
    return dialog;
}

QString RenameProjectDialog::errorText() const
{
    // isHidden() asks whether the label itself was hidden, not whether it is on screen, so the
    // dialog need not be showing. The text alone would not do, since an earlier refusal stays in
    // the label after it is hidden.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RenameProjectDialog::submit()
{
    // Enter in the field calls this directly, whatever the button's state, so the state is checked
    // here.
    if (!m_rename->isEnabled())
        return;
    // Trimming comes before the check, so a name of blanks is judged as an empty one and the name
    // sent has no outer blanks.
    const QString name = m_nameField->text().trimmed();
    if (const auto refusal = validateProjectName(name)) {
        m_error->setText(*refusal);
        m_error->show();
        return;
    }
    m_error->hide();
    // The id, picture and creation time are carried over; the name and the update time are new.
    const ProjectEntity renamed(m_project.id(), name, m_project.imageUrl(), m_project.createdAt(),
                                core::DateTime::now());
    core::BlocProvider::of<ProjectBloc>(this).add(UpdateProject{core::ViewContext{this}, renamed, m_index});
    m_rename->setEnabled(false);
    close();
}

} // namespace kv::home
