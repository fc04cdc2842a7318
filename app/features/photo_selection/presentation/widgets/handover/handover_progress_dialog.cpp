/*
 * Shows a running hand-over as a modal dialog whose whole content is derived from one progress
 * snapshot at a time. open() builds the overlay and the dialog, applies the first snapshot and
 * then shows the result; the owner passes later snapshots to showProgress(), which replaces the
 * texts and visibility without adding anything up. The text getters read back from the widgets, so
 * they report what the dialog displays. Pressing Close just emits closeRequested, and
 * closeDialog() is what takes the overlay down.
 */
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/painted_icons.h"
#include "core/widgets/page_parts.h"
#include "features/photo_selection/presentation/widgets/handover/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::photo_selection::handover {
namespace {

QLabel* markLabel(core::Glyph glyph, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(core::paintedIcon(glyph, colour, 16).pixmap(16, 16));
    return label;
}

// Decides whether a run counts as ended. The words are matched as lower-case substrings, so
// "Upload completed" passes and "Completed" alone does not. Equal counts suffice without either
// word, as with 3 of 3, but 0 of 0 does not count because the total must be at least 1.
bool closeAllowed(const core::RunProgress& progress)
{
    return progress.status.contains(QLatin1String("completed")) || progress.status.contains(QLatin1String("failed"))
        || (progress.current == progress.total && progress.total >= 1);
}

} // namespace

HandOverProgressDialog::HandOverProgressDialog(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("handOverProgress"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // A new ring starts as a spinner; the first showProgress() gives it a fraction and stops the
    // turning.
    m_ring = new ProgressRing(96, 8, core::AppColors::accent, this);
    m_ring->setObjectName(QStringLiteral("handOverRing"));
    column->addWidget(m_ring, 0, Qt::AlignHCenter);

    m_status = core::styledLabel(QString(), 14, QFont::Medium, core::AppColors::primaryText, this);
    m_status->setObjectName(QStringLiteral("handOverStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    m_count = core::styledLabel(QString(), 12, QFont::Normal, core::AppColors::secondaryText, this);
    m_count->setObjectName(QStringLiteral("handOverCount"));
    m_count->setAlignment(Qt::AlignCenter);
    column->addWidget(m_count);

    m_totals = core::styledLabel(QString(), 12, QFont::Normal, core::AppColors::mutedText, this);
    m_totals->setObjectName(QStringLiteral("handOverTotals"));
    m_totals->setAlignment(Qt::AlignCenter);
    m_totals->setWordWrap(true);
    column->addWidget(m_totals);

    // The container lets the whole row be hidden at once, while the icon and label pairs inside
    // are also switched separately.
    m_outcome = new QWidget(this);
    auto* outcomeRow = new QHBoxLayout(m_outcome);
    outcomeRow->setContentsMargins(0, 0, 0, 0);
    outcomeRow->setSpacing(6);
    outcomeRow->addStretch();
    m_successIcon = markLabel(core::Glyph::Check, core::AppColors::success, m_outcome);
    m_success = core::styledLabel(QString(), 12, QFont::Medium, core::AppColors::success, m_outcome);
    m_failIcon = markLabel(core::Glyph::Error, core::AppColors::error, m_outcome);
    m_fail = core::styledLabel(QString(), 12, QFont::Medium, core::AppColors::error, m_outcome);
    outcomeRow->addWidget(m_successIcon);
    outcomeRow->addWidget(m_success);
    outcomeRow->addSpacing(12);
    outcomeRow->addWidget(m_failIcon);
    outcomeRow->addWidget(m_fail);
    outcomeRow->addStretch();
    column->addWidget(m_outcome);

    // For an album m_close stays null, so closeButton() returns null and showProgress() has to
    // test the pointer.
    if (m_kind == Kind::Distribution) {
        m_close = core::dialog_parts::mainButton(QStringLiteral("Close"), this);
        m_close->setObjectName(QStringLiteral("handOverClose"));
        column->addWidget(m_close, 0, Qt::AlignRight);
        connect(m_close, &QPushButton::clicked, this, &HandOverProgressDialog::closeRequested);
    }
}

HandOverProgressDialog* HandOverProgressDialog::open(QWidget* anchor, Kind kind, const core::RunProgress& start)
{
    // With false a click outside does not dismiss the dialog.
    auto* overlay = new core::DialogOverlay(anchor, false);
    auto* dialog = new HandOverProgressDialog(kind, overlay->panel());
    dialog->m_overlay = overlay;
    overlay->panelLayout()->addWidget(dialog);
    // Fills the labels before the overlay opens, so the dialog does not appear with empty texts.
    dialog->showProgress(start);
    overlay->open();
    return dialog;
}

// Gives null once the overlay has been deleted. The conversion from QPointer sits in this file
// because the header just forward-declares the overlay type.
core::DialogOverlay* HandOverProgressDialog::overlay() const
{
    return m_overlay;
}

void HandOverProgressDialog::closeDialog()
{
    if (m_closed)
        return;
    // Set before close(), so a nested call made while the overlay closes returns at the check
    // above.
    m_closed = true;
    if (core::DialogOverlay* shown = overlay())
        shown->close();
}

void HandOverProgressDialog::showProgress(const core::RunProgress& progress)
{
    // A total below 1 becomes 0.0, which avoids the division by zero and shows an empty ring at 0%
    // instead of a spinner. The cast keeps the division from truncating: 1 of 3 gives 0.333, not
    // 0.
    m_ring->setFraction(progress.total < 1 ? 0.0 : double(progress.current) / progress.total);
    m_status->setText(progress.status);
    m_count->setText(QStringLiteral("Progress: %1 of %2 files").arg(progress.current).arg(progress.total));

    // The line appears when some files were left out of the run. With 10 files in total, 4
    // existing and a run of 6, 6 < 10 holds and the text reads "Total files: 10 | Already in
    // album: 4 | Adding: 6"; with a run of 10 it stays hidden. The optional is tested before it is
    // dereferenced.
    const bool totalsShown = m_kind == Kind::Album && progress.totalFiles && progress.total < *progress.totalFiles;
    m_totals->setVisible(totalsShown);
    m_totals->setText(totalsShown ? QStringLiteral("Total files: %1 | Already in album: %2 | Adding: %3")
                                        .arg(*progress.totalFiles)
                                        .arg(progress.existingFiles.value_or(0))
                                        .arg(progress.total)
                                  : QString());

    const bool anySuccess = progress.successCount > 0;
    const bool anyFailure = progress.failCount > 0;
    m_outcome->setVisible(anySuccess || anyFailure);
    m_successIcon->setVisible(anySuccess);
    m_success->setVisible(anySuccess);
    // Set even at zero, so a hidden label may hold "0 success"; outcomeLine() therefore goes by
    // visibility and not by text.
    m_success->setText(QString::number(progress.successCount) + QStringLiteral(" success"));
    m_failIcon->setVisible(anyFailure);
    m_fail->setVisible(anyFailure);
    m_fail->setText(QString::number(progress.failCount) + QStringLiteral(" failed"));

    // Worked out anew for every snapshot, so the button hides again if a later one no longer
    // counts as ended.
    if (m_close)
        m_close->setVisible(closeAllowed(progress));
}

QString HandOverProgressDialog::statusText() const
{
    return m_status->text();
}

QString HandOverProgressDialog::progressLine() const
{
    return m_count->text();
}

QString HandOverProgressDialog::totalsLine() const
{
    // isVisibleTo() asks whether the label would show if this dialog did, so the answer is right
    // even before the overlay is open.
    return m_totals->isVisibleTo(this) ? m_totals->text() : QString();
}

QString HandOverProgressDialog::outcomeLine() const
{
    QStringList parts;
    // The check includes the parent row, so hiding m_outcome hides both parts from this text as
    // well.
    if (m_success->isVisibleTo(this))
        parts << m_success->text();
    if (m_fail->isVisibleTo(this))
        parts << m_fail->text();
    return parts.join(QStringLiteral(" · "));
}

QString HandOverProgressDialog::ringText() const
{
    // After the first snapshot the ring has a fraction, so this gives at least "0%" and not the
    // spinner's empty text.
    return m_ring->centreText();
}

} // namespace kv::photo_selection::handover
