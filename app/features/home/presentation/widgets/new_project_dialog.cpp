/*
 * Asks for a project name over the anchor widget and sends the creation to the bloc. The button
 * and the Enter key both lead to submit, which builds the project and sends it through a request
 * lock. The dialog then waits for states: a created project closes it, while a failure shows a
 * message and leaves it open with the name still typed in.
 */
#include "features/home/presentation/widgets/new_project_dialog.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/utils/date_time.h"
#include "core/widgets/snack_bar.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "core/widgets/dialog_parts.h"

#include <QLabel>

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::home {
namespace {

// Project ids are creation times in milliseconds; two quick creations still get two ids.
QString freshProjectId()
{
    static qint64 lastIssued = 0;
    // The larger value wins: if 1000 was issued last and the clock still reads 1000, the next id
    // is 1001. Ids therefore keep rising within one run even if the clock is set back.
    lastIssued = std::max(QDateTime::currentMSecsSinceEpoch(), lastIssued + 1);
    return QString::number(lastIssued);
}

} // namespace

NewProjectDialog::NewProjectDialog(QWidget* anchor)
    : core::DialogOverlay(anchor, false)
    , m_nameField(new QLineEdit(panel()))
{
    setObjectName(QStringLiteral("newProjectDialog"));
    panelLayout()->addWidget(core::dialog_parts::title(QStringLiteral("New project"), panel()));
    panelLayout()->addWidget(core::dialog_parts::line(QStringLiteral("Enter a name for the new project"), panel()));
    m_nameField->setPlaceholderText(QStringLiteral("Eg. Zevivarad photography - wedding work"));
    panelLayout()->addWidget(m_nameField);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    QPushButton* cancel = core::dialog_parts::textButton(QStringLiteral("Cancel"), panel());
    QPushButton* proceed = core::dialog_parts::mainButton(QStringLiteral("Continue"), panel());
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    panelLayout()->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] {
        m_nameField->clear();
        close();
    });
    connect(proceed, &QPushButton::clicked, this, &NewProjectDialog::submit);
    connect(m_nameField, &QLineEdit::returnPressed, this, &NewProjectDialog::submit);

    auto& bloc = core::BlocProvider::of<ProjectBloc>(this);
    // Ties the button to the bloc: the first function tells which state counts as busy, and the
    // second disables Continue for that time.
    m_createLock = std::make_unique<core::RequestLock<ProjectBloc>>(
        bloc, this, [](const ProjectState& state) { return std::holds_alternative<CreatingProject>(state); },
        [proceed](bool busy) { proceed->setEnabled(!busy); });
    core::blocListener(bloc, this, [this](const ProjectState& state) {
        if (std::holds_alternative<ProjectCreated>(state)) {
            close();
        } else if (const auto* failed = std::get_if<CreateProjectFailed>(&state)) {
            core::showFailureSnackBar(this, failed->message);
        }
    });
}

NewProjectDialog* NewProjectDialog::showOver(QWidget* anchor)
{
    auto* dialog = new NewProjectDialog(anchor);
    dialog->open();
    // Puts the cursor in the field, so the user can type at once.
    dialog->m_nameField->setFocus();
    return dialog;
}

void NewProjectDialog::submit()
{
    // Trimmed here because the name rule does not trim: " a " is sent as "a" and refused by the
    // bloc as too short.
    const QString name = m_nameField->text().trimmed();
    // The lock is asked here as well, since Enter reaches submit even while the button is
    // disabled.
    if (name.isEmpty() || m_createLock->isBusy())
        return;
    // A proposal only; the repository may store the project under another id.
    const QString id = freshProjectId();
    const QString imageUrl = core::defaultProjectImageUrl(QDateTime::currentMSecsSinceEpoch());
    const core::DateTime createdAt = core::DateTime::now();
    const core::DateTime updatedAt = core::DateTime::now();
    m_createLock->send(AddProject{core::ViewContext{this}, ProjectEntity(id, name, imageUrl, createdAt, updatedAt)});
}

} // namespace kv::home
