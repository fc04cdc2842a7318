/*
 * Builds the panel shown during an upload and keeps its indicators in step. The constructor stacks
 * title, ring, texts, bar and file count into the overlay's column; after that the numbers change
 * through showProgress, which writes one percentage and total to the ring, the bar and both texts.
 * The two getters return what the labels show at that moment.
 */
#include "features/digital_album/presentation/widgets/upload_progress_dialog.h"

#include "core/theme/app_theme.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv::digital_album {

UploadProgressDialog::UploadProgressDialog(QWidget* anchor)
    : core::DialogOverlay(anchor, false)
{
    setObjectName(QStringLiteral("uploadProgressDialog"));
    panel()->setMaximumWidth(400);
    panel()->setMinimumWidth(320);
    // Half the window's height, but at least 320: a 900-pixel window allows 450, a 500-pixel one
    // 320.
    panel()->setMaximumHeight(std::max(320, anchor->window()->height() / 2));
    QVBoxLayout* column = panelLayout();
    column->setSpacing(10);
    album_parts::addTitle(this, QStringLiteral("Uploading Images"), core::Glyph::Upload, core::AppColors::accent);
    column->addWidget(album_parts::text(QStringLiteral("Processing your photos for the digital album"), 12, QFont::Normal,
                                        core::AppColors::secondaryText, panel()));
    m_ring = new album_parts::ProgressRing(64, true, panel());
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    QLabel* again = album_parts::text(QStringLiteral("Uploading Images"), 14, QFont::DemiBold, core::AppColors::primaryText, panel());
    again->setAlignment(Qt::AlignCenter);
    column->addWidget(again);
    m_processing = album_parts::text(QString(), 12, QFont::Normal, core::AppColors::secondaryText, panel());
    m_processing->setObjectName(QStringLiteral("processingText"));
    m_processing->setAlignment(Qt::AlignCenter);
    column->addWidget(m_processing);
    m_bar = new QProgressBar(panel());
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #3A3A3A; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { background: #1ABC9C; border-radius: 3px; }"));
    column->addWidget(m_bar);
    auto* chipRow = new QHBoxLayout();
    // A stretch on either side keeps the icon and the text centred as one group.
    chipRow->addStretch();
    chipRow->addWidget(album_parts::icon(core::Glyph::Photos, core::AppColors::accent, 14, panel()));
    m_files = album_parts::text(QString(), 11, QFont::DemiBold, core::AppColors::accent, panel());
    m_files->setObjectName(QStringLiteral("filesText"));
    chipRow->addWidget(m_files);
    chipRow->addStretch();
    column->addLayout(chipRow);
    // Fills the labels, which were created empty, so there are no blank texts before the first
    // report.
    showProgress(0, 0);
}

void UploadProgressDialog::showProgress(int percent, int total)
{
    // The ring takes a fraction, the bar the percentage itself: 40 becomes 0.4 and 40.
    // QProgressBar ignores a value outside its range of 0 to 100, so it would then keep its old
    // position while the texts follow.
    m_ring->setFraction(percent / 100.0);
    m_processing->setText(QStringLiteral("Processing %1% of %2 files...").arg(percent).arg(total));
    m_bar->setValue(percent);
    m_files->setText(QStringLiteral("%1 of %2 files").arg(filesForPercent(percent, total)).arg(total));
}

QString UploadProgressDialog::processingText() const
{
    return m_processing->text();
}

QString UploadProgressDialog::filesText() const
{
    return m_files->text();
}

} // namespace kv::digital_album
