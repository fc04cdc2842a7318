/*
 * Shows the export as a view of the container's state: one spinner until the project data is
 * there, then a form, a busy band or a result in a stacked layout. The buttons and the folder
 * picker add events, and their effect comes back through render, which sets the texts, the page
 * and the enabled state together. The picker is a coroutine that may finish after the dialog has
 * closed, so it checks the dialog before it sends its folder.
 */
#include "features/photo_selection/presentation/widgets/export_setup_dialog.h"

#include "core/bloc/bloc_provider.h"
#include "core/logging/log_categories.h"
#include "core/platform/file_picker_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/painted_icons.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace kv::photo_selection {
namespace {

// These are positions in m_body, used to insert the pages as well as to switch between them.
// QStackedLayout appends when an index is past its end, so the pages must go in in ascending order
// for the numbers to hold.
constexpr int kFormPage = 0;
constexpr int kExportingPage = 1;
constexpr int kResultPage = 2;

PhotoSelectionBloc& blocOf(const QWidget* widget)
{
    return core::BlocProvider::of<PhotoSelectionBloc>(widget);
}

} // namespace

QWidget* ExportSetupDialog::buildFolderForm()
{
    auto* form = new QWidget(m_dialog);
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(10);
    formColumn->addWidget(core::dialog_parts::line(QStringLiteral("Select a folder to export the files to your device"), form));
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setSpacing(6);
    m_folder = new QLineEdit(form);
    m_folder->setObjectName(QStringLiteral("exportFolderField"));
    m_folder->setReadOnly(true);
    m_folder->setPlaceholderText(QStringLiteral("Choose a folder"));
    m_pickFolder = new QPushButton(core::paintedIcon(core::Glyph::Folder, core::AppColors::accent, 18), QString(), form);
    m_pickFolder->setObjectName(QStringLiteral("exportFolderButton"));
    m_pickFolder->setToolTip(QStringLiteral("Choose a folder"));
    m_pickFolder->setCursor(Qt::PointingHandCursor);
    m_pickFolder->setFlat(true);
    fieldRow->addWidget(m_folder, 1);
    fieldRow->addWidget(m_pickFolder);
    formColumn->addLayout(fieldRow);
    return form;
}

QHBoxLayout* ExportSetupDialog::buildButtons()
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_left = core::dialog_parts::textButton(QStringLiteral("Cancel"), m_dialog);
    m_left->setObjectName(QStringLiteral("exportCancelButton"));
    m_right = core::dialog_parts::mainButton(QStringLiteral("Export"), m_dialog);
    m_right->setObjectName(QStringLiteral("exportConfirmButton"));
    // setStyleSheet replaces the whole sheet, so the disabled look is appended to the one the
    // button already has.
    m_right->setStyleSheet(m_right->styleSheet()
                           + QStringLiteral("QPushButton:disabled { background: rgba(255,255,255,0.08); color: #6A6A6A; }"));
    buttons->addWidget(m_left);
    buttons->addWidget(m_right);
    return buttons;
}

// The spinner and the dialog's content are siblings in the panel, and render shows exactly one of
// them. Both are created in the initialiser list, after the base class, because they need its
// panel.
ExportSetupDialog::ExportSetupDialog(QWidget* anchor)
    : core::DialogOverlay(anchor, false)
    , m_waiting(panel_parts::spinner(panel()))
    , m_dialog(new QWidget(panel()))
{
    setObjectName(QStringLiteral("exportSetupDialog"));
    m_waiting->setMinimumHeight(80);
    panelLayout()->addWidget(m_waiting);
    panelLayout()->addWidget(m_dialog);

    auto* column = new QVBoxLayout(m_dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(core::dialog_parts::title(QStringLiteral("Export"), m_dialog));

    // Creates m_folder and m_pickFolder, which the connections and render below rely on.
    QWidget* form = buildFolderForm();

    // A band 50 high with the spinner in its middle.
    QWidget* exporting = panel_parts::spinner(m_dialog);
    exporting->setFixedHeight(50);

    m_result = panel_parts::text(QString(), 14, QFont::Medium, core::AppColors::primaryText, m_dialog);
    m_result->setObjectName(QStringLiteral("exportResult"));

    auto* bodyHost = new QWidget(m_dialog);
    m_body = new QStackedLayout(bodyHost);
    m_body->insertWidget(kFormPage, form);
    m_body->insertWidget(kExportingPage, exporting);
    m_body->insertWidget(kResultPage, m_result);
    column->addWidget(bodyHost);

    column->addLayout(buildButtons());

    connect(m_left, &QPushButton::clicked, this, &QWidget::close);
    connect(m_right, &QPushButton::clicked, this, &ExportSetupDialog::confirm);
    // The returned task is dropped on purpose of the call: nothing awaits it, and the coroutine
    // runs on by itself.
    connect(m_pickFolder, &QPushButton::clicked, this, [this] { pickFolder(); });

    // Comes after all widgets are built, since render touches nearly all of them.
    core::blocBuilder(blocOf(this), this, [this](const PhotoSelectionState& state) { render(state); });
}

ExportSetupDialog* ExportSetupDialog::showOver(QWidget* anchor)
{
    auto* dialog = new ExportSetupDialog(anchor);
    dialog->open();
    dialog->setFocus();
    return dialog;
}

void ExportSetupDialog::render(const PhotoSelectionState& state)
{
    const auto* data = std::get_if<PhotoSelectionData>(&state);
    m_waiting->setVisible(data == nullptr);
    m_dialog->setVisible(data != nullptr);
    if (!data)
        return;
    m_folder->setText(data->project.exportFolderPath());
    // False both when no export has ended and when one has failed. After a failure the result page
    // therefore shows with the buttons still reading Cancel and Export, and Export tries the copy
    // again.
    const bool succeeded = data->exportSuccess.value_or(false);
    // Checked before the result, so the spinner wins even if the state still holds the outcome of
    // an earlier export.
    if (data->exporting) {
        m_body->setCurrentIndex(kExportingPage);
    } else if (data->exportSuccess) {
        m_result->setText(QStringLiteral("Export success: ") + (succeeded ? QStringLiteral("true") : QStringLiteral("false")));
        m_body->setCurrentIndex(kResultPage);
    } else {
        m_body->setCurrentIndex(kFormPage);
    }
    m_left->setText(succeeded ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    m_right->setText(succeeded ? QStringLiteral("Export again") : QStringLiteral("Export"));
    // A second copy of the same tree into the same folder would race the first.
    m_right->setEnabled(!data->exporting);
}

// Decides from the container's present state rather than from the button's text. After a success
// it adds ExportAgain; after a failure or before a first export it adds ExportPickedFiles,
// provided a folder is set.
void ExportSetupDialog::confirm()
{
    const auto* data = std::get_if<PhotoSelectionData>(&blocOf(this).state());
    if (!data || data->exporting)
        return;
    if (data->exportSuccess.value_or(false)) {
        blocOf(this).add(ExportAgain{});
        return;
    }
    // The field mirrors the project's export path, so an empty text means no folder is chosen and
    // the click does nothing.
    if (!m_folder->text().isEmpty())
        blocOf(this).add(ExportPickedFiles{});
}

QCoro::Task<void> ExportSetupDialog::pickFolder()
{
    // Taken before the wait, because the dialog may be gone by the time the picker answers.
    const core::AsyncGuard guard(this);
    std::optional<QString> folder;
    try {
        folder = co_await app::FilePickerClient::pickDirectory();
    } catch (const std::exception& error) {
        // Nobody awaits this coroutine, so a picker failure is logged here and leaves the dialog
        // as it was.
        qCWarning(lcExport).noquote() << "Folder picker failed:" << error.what();
        co_return;
    }
    // A folder chosen after the dialog closed goes nowhere.
    if (!folder || !guard.stillCurrent() || !isVisible())
        co_return;
    // The field is not filled in here; it changes when the container sends a state with the new
    // path.
    blocOf(this).add(SetExportPath{*folder});
}

ExportSetupDialog::Content ExportSetupDialog::content() const
{
    // Asks whether render hid the content, not whether it is on screen, so the answer is also
    // right before the dialog is shown.
    if (m_dialog->isHidden())
        return Content::Waiting;
    switch (m_body->currentIndex()) {
    case kExportingPage:
        return Content::Exporting;
    case kResultPage:
        return Content::Result;
    default:
        return Content::Form;
    }
}

QString ExportSetupDialog::resultText() const
{
    // The label keeps its last text while another page shows, so the page is checked first.
    return content() == Content::Result ? m_result->text() : QString();
}

} // namespace kv::photo_selection
