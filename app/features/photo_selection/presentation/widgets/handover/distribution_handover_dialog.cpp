/*
 * Asks for confirmation before the picked files are uploaded and tells the caller when the user
 * agrees. The static open() creates the overlay, puts the dialog into its panel, shows it and
 * returns at once, so the answer comes later as a signal. The constructor stacks the three parts
 * built by the helper methods and then connects the buttons that buildButtons() stored in the
 * members. Cancel and the header's close button end in closeDialog(), while the upload button just
 * emits uploadRequested and leaves the overlay open for the receiver to close.
 */
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/painted_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::photo_selection::handover {

// Runs before m_overlay is set; open() fills that in once the object exists.
DistributionHandOverDialog::DistributionHandOverDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("distributionHandOverDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addLayout(buildHeader());
    column->addWidget(buildInfo());
    column->addLayout(buildButtons());

    // Both members are assigned in buildButtons(), so these connections have to follow it; earlier
    // they would get null senders.
    connect(m_cancel, &QPushButton::clicked, this, &DistributionHandOverDialog::closeDialog);
    connect(m_upload, &QPushButton::clicked, this, &DistributionHandOverDialog::uploadRequested);
}

// The returned layout has no parent until the constructor adds it to the column. The widgets get
// the dialog as parent right here, so it owns them from the start.
QHBoxLayout* DistributionHandOverDialog::buildHeader()
{
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* mark = new QLabel(this);
    mark->setPixmap(core::paintedIcon(core::Glyph::Share, core::AppColors::warning, 28).pixmap(28, 28));
    header->addWidget(mark, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(core::styledLabel(QStringLiteral("Add to Distribution"), 18, QFont::DemiBold,
                                        core::AppColors::primaryText, this));
    titles->addWidget(core::styledLabel(QStringLiteral("Upload photos to distribution portal"), 12, QFont::Normal,
                                        core::AppColors::secondaryText, this));
    // The stretch of 1 gives the titles the spare width and so pushes the close button to the
    // right edge.
    header->addLayout(titles, 1);
    auto* close = new QPushButton(core::paintedIcon(core::Glyph::Close, core::AppColors::secondaryText), QString(), this);
    close->setObjectName(QStringLiteral("distributionDialogClose"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(QStringLiteral("Close"));
    // Connected here because no member keeps this button.
    connect(close, &QPushButton::clicked, this, &DistributionHandOverDialog::closeDialog);
    header->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* DistributionHandOverDialog::buildInfo()
{
    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("distributionInfo"));
    // Has Qt paint the style sheet's background on this plain container widget.
    info->setAttribute(Qt::WA_StyledBackground);
    // The sheet also reaches child widgets, so the selector names the object; a bare QWidget
    // selector would draw the border around the icon and the text too.
    info->setStyleSheet(QStringLiteral("QWidget#distributionInfo { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(core::AppColors::pageBackground.name(), core::AppColors::border.name()));
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->setSpacing(10);
    auto* infoMark = new QLabel(info);
    infoMark->setPixmap(core::paintedIcon(core::Glyph::Info, core::AppColors::accent, 18).pixmap(18, 18));
    infoRow->addWidget(infoMark, 0, Qt::AlignTop);
    auto* text = core::styledLabel(QStringLiteral("This will upload all customer picked files to the distribution "
                                                  "portal. Files will be compressed and optimized for sharing."),
                                   12, QFont::Normal, core::AppColors::secondaryText, info);
    text->setObjectName(QStringLiteral("distributionInfoText"));
    text->setWordWrap(true);
    // At most three lines.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 3 + 2);
    infoRow->addWidget(text, 1);
    return info;
}

QHBoxLayout* DistributionHandOverDialog::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    // The leading stretch takes the free width, which keeps both buttons at the right.
    buttons->addStretch();
    m_cancel = core::dialog_parts::textButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("distributionCancel"));
    m_upload = core::dialog_parts::mainButton(QStringLiteral("Upload to Distribution"), this);
    m_upload->setObjectName(QStringLiteral("distributionUpload"));
    m_upload->setIcon(core::paintedIcon(core::Glyph::Upload, Qt::white));
    // The accent colour is written into the sheet as text at this point, so a later change of
    // colour would need a new sheet.
    m_upload->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                           " padding: 8px 14px; }")
                                .arg(core::AppColors::accent.name()));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_upload);
    return buttons;
}

DistributionHandOverDialog* DistributionHandOverDialog::open(QWidget* anchor)
{
    // With true a click outside closes the overlay; the progress dialog passes false.
    auto* overlay = new core::DialogOverlay(anchor, true);
    auto* dialog = new DistributionHandOverDialog(overlay->panel());
    // Set before the overlay opens, so that closeDialog() has something to close from the first
    // click on.
    dialog->m_overlay = overlay;
    overlay->panelLayout()->addWidget(dialog);
    overlay->open();
    return dialog;
}

void DistributionHandOverDialog::closeDialog()
{
    // The QPointer turns null when the overlay is deleted, so a late call does nothing.
    if (m_overlay)
        m_overlay->close();
}

} // namespace kv::photo_selection::handover
