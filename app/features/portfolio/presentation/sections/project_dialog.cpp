/*
 * Collects a project's fields and image and turns them into a draft; storing the draft is left to
 * the section that opened the dialog. The image takes its own path: a tap leads to
 * pickProjectImage, then uploadPicked, which puts the stored address in m_imageUrl, where
 * checkedDraft reads it. While m_uploading is set, taps on the image are ignored and the confirm
 * button is disabled, so a draft is not confirmed with the previous address. The dialog can close
 * during a wait, so both coroutines ask their guard before they touch it again.
 */
#include "features/portfolio/presentation/sections/project_dialog.h"

#include "core/bloc/bloc.h"
#include "core/platform/file_picker_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/snack_bar.h"
#include "features/portfolio/presentation/sections/network_picture.h"
#include "features/portfolio/presentation/sections/picture_picking.h"
#include "features/portfolio/presentation/sections/section_parts.h"
#include "features/portfolio/presentation/sections/section_rules.h"
#include "features/portfolio/presentation/uploads/portfolio_image_upload.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::portfolio {

ProjectDialog::ProjectDialog(QWidget* anchor, const std::optional<PortfolioProject>& project, QString portfolioId)
    : SectionFormDialog(anchor, project ? QStringLiteral("Edit Project") : QStringLiteral("Add Project"),
                        project ? QStringLiteral("Update") : QStringLiteral("Add"))
    , m_portfolioId(std::move(portfolioId))
    , m_image(new NetworkPicture)
    , m_dateBox(new QPushButton)
{
    setObjectName(QStringLiteral("projectDialog"));
    m_image->setObjectName(QStringLiteral("projectImageArea"));
    m_image->setFixedHeight(160);
    m_image->setBrokenLook(core::Glyph::BrokenImage, QStringLiteral("Tap to change image"));
    addWidget(m_image);
    onTap(m_image, [this] {
        if (!m_uploading)
            pickProjectImage();
    });
    m_name = addField(QStringLiteral("nameField"), QStringLiteral("Project Name"), QString());
    m_description = addField(QStringLiteral("descriptionField"), QStringLiteral("Description"), QString(), 2);
    // The client field is built directly instead of through addField because it shares a row with
    // the date block.
    m_client = new FormTextField(QStringLiteral("Client Name (Optional)"), QString(), 1);
    m_client->setObjectName(QStringLiteral("clientField"));
    m_dateBox->setObjectName(QStringLiteral("dateBox"));
    m_dateBox->setIcon(core::paintedIcon(core::Glyph::Calendar, core::AppColors::secondaryText, 18));
    m_dateBox->setCursor(Qt::PointingHandCursor);
    auto* dateBlock = new QWidget;
    auto* dateColumn = new QVBoxLayout(dateBlock);
    dateColumn->setContentsMargins(0, 0, 0, 0);
    dateColumn->setSpacing(4);
    dateColumn->addWidget(textLine(QStringLiteral("Project Date"), 13, QFont::Medium, core::AppColors::secondaryText, dateBlock));
    m_dateBox->setParent(dateBlock);
    dateColumn->addWidget(m_dateBox);
    dateColumn->addStretch();
    addPair(m_client, dateBlock);
    m_tags = addField(QStringLiteral("tagsField"), QStringLiteral("Tags (comma-separated)"),
                      QStringLiteral("e.g., wedding, portrait, commercial"));
    connect(m_dateBox, &QPushButton::clicked, this, &ProjectDialog::openDatePicker);

    if (project) {
        m_name->setText(project->name);
        m_description->setText(project->description);
        m_client->setText(project->clientName.value_or(QString()));
        // Tags go back into the comma form the field asks for, so wedding and portrait show as
        // "wedding, portrait".
        m_tags->setText(itemsOf(project->tags).join(QStringLiteral(", ")));
        m_imageUrl = project->imageUrl;
    }
    // Called for a new project too, since this is what gives the date box its text and colours.
    setProjectDate(project ? project->projectDate : std::nullopt);
    showImageState();
}

void ProjectDialog::setProjectDate(const std::optional<core::DateTime>& date)
{
    m_date = date;
    m_dateBox->setText(date ? formatDate(*date) : QStringLiteral("Select Date"));
    // The text colour depends on whether a date is set, so the style is rebuilt on each change:
    // primary text for a date, muted text for the prompt.
    m_dateBox->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; min-height: 0px; color: %1;"
                                            " background: %2; border: 1px solid %3; border-radius: 6px; }")
                                 .arg((date ? core::AppColors::primaryText : core::AppColors::mutedText).name(),
                                      core::AppColors::pageBackground.name(), core::AppColors::border.name()));
}

void ProjectDialog::showImageState()
{
    m_image->setPlaceholder(core::Glyph::AddPhoto, QStringLiteral("Tap to add image"));
    // The busy look covers the others, so the address can be set during an upload and shows once
    // the ring stops.
    m_image->setBusy(m_uploading, QStringLiteral("Uploading image..."));
    m_image->setUrl(m_imageUrl);
    m_image->setCursor(m_uploading ? Qt::BusyCursor : Qt::PointingHandCursor);
}

void ProjectDialog::setUploading(bool uploading)
{
    m_uploading = uploading;
    confirmButton()->setEnabled(!uploading);
    showImageState();
}

std::optional<ProjectDraft> ProjectDialog::checkedDraft()
{
    const bool nameMissing = m_name->text().trimmed().isEmpty();
    const bool descriptionMissing = m_description->text().trimmed().isEmpty();
    // Both fields are marked before the return, so two empty fields show two messages, and a field
    // filled since the last try loses its old one. A name of spaces alone counts as empty.
    m_name->setError(nameMissing ? std::optional(QStringLiteral("Project name is required")) : std::nullopt);
    m_description->setError(descriptionMissing ? std::optional(QStringLiteral("Description is required")) : std::nullopt);
    if (nameMissing || descriptionMissing)
        return std::nullopt;
    return ProjectDraft{.name = m_name->text().trimmed(),
                        .description = m_description->text().trimmed(),
                        .clientName = trimmedOrNone(m_client->text()),
                        .projectDate = m_date,
                        .tags = commaSeparated(m_tags->text()),
                        .imageUrl = m_imageUrl};
}

QCoro::Task<void> ProjectDialog::pickProjectImage()
{
    // Refused before the file picker opens, so the user does not choose a file in vain.
    if (m_portfolioId.isEmpty()) {
        refuseUnsaved();
        co_return;
    }
    const core::AsyncGuard guard(this);
    // Snack bars go to the window, which outlives the dialog.
    QPointer<QWidget> window(this->window());
    std::optional<QString> picked;
    try {
        picked = co_await app::FilePickerClient::pickFile(kImageExtensions);
    } catch (const std::exception& error) {
        // The guard is not asked here: the message goes to the window and is useful even when the
        // dialog has closed.
        if (window)
            core::showFailureSnackBar(window, QStringLiteral("Error selecting image: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // Cancelling the picker gives no file and ends quietly, as does a dialog closed while the
    // picker was open.
    if (!picked || !guard.stillCurrent())
        co_return;
    co_await uploadPicked(*picked);
}

QCoro::Task<void> ProjectDialog::uploadPicked(QString path)
{
    const core::AsyncGuard guard(this);
    QPointer<QWidget> window(this->window());
    // This method can also be called directly with a path, so it does its own checks. They come
    // before setUploading, so a refusal leaves no busy state to undo.
    const std::optional<QString> userId = signedInUserId(this);
    if (!userId) {
        core::showFailureSnackBar(window, QStringLiteral("User not authenticated"));
        co_return;
    }
    if (m_portfolioId.isEmpty()) {
        refuseUnsaved();
        co_return;
    }
    setUploading(true);
    try {
        const QString url = co_await storePortfolioImage(
            path, PortfolioImageTarget{.userId = *userId,
                                       .portfolioId = m_portfolioId,
                                       .folder = QStringLiteral("projects"),
                                       .prefix = QStringLiteral("project"),
                                       .failureLead = QStringLiteral("Failed to upload project image: ")});
        // A dialog closed meanwhile does not use the stored image.
        if (!guard.stillCurrent())
            co_return;
        // The address has to be set first, because setUploading(false) redraws the image area from
        // m_imageUrl. After a failure it still has its former value, so the previous picture comes
        // back.
        m_imageUrl = url;
        setUploading(false);
    } catch (const std::exception& error) {
        if (window)
            core::showFailureSnackBar(window, QStringLiteral("Error uploading image: Exception: ") +
                                                  QString::fromUtf8(error.what()));
        if (guard.stillCurrent())
            setUploading(false);
    }
}

// Images of an unsaved portfolio would land outside any portfolio's folder.
void ProjectDialog::refuseUnsaved()
{
    core::showSnackBar(window(), QStringLiteral("Save the portfolio first, then add its project images."),
                       core::SnackBarKind::Validation);
}

void ProjectDialog::openDatePicker()
{
    auto* overlay = new core::DialogOverlay(this, true);
    overlay->setObjectName(QStringLiteral("datePicker"));
    auto* calendar = new QCalendarWidget(overlay->panel());
    calendar->setObjectName(QStringLiteral("dateCalendar"));
    calendar->setMinimumDate(QDate(2000, 1, 1));
    calendar->setMaximumDate(QDate::currentDate());
    // Without a date the calendar opens on today. A stored moment is shown as its day in local
    // time, the same zone in which a click below is stored.
    calendar->setSelectedDate(m_date ? m_date->toLocalQDateTime().date() : QDate::currentDate());
    calendar->setGridVisible(false);
    overlay->panelLayout()->addWidget(calendar);
    connect(calendar, &QCalendarWidget::clicked, overlay, [this, overlay](const QDate& day) {
        // startOfDay gives the first valid moment of the day in local time, which is later than
        // 00:00 where a clock change skips midnight.
        setProjectDate(core::DateTime::fromQDateTime(day.startOfDay()));
        overlay->close();
    });
    overlay->open();
}

} // namespace kv::portfolio
