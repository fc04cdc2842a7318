/*
 * Builds a panel with a ring, a status line, a bar and a file count once, then rewrites their
 * contents on each showProgress call. The caller passes a percentage and a total, and the number
 * of files shown is derived from those two rather than counted separately. statusText and
 * filesText read the labels back, so both are empty until the first showProgress.
 */
#include "features/digital_album/presentation/widgets/compression_dialog.h"

#include "core/theme/app_theme.h"
#include "features/digital_album/presentation/widgets/album_parts.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv::digital_album {

CompressionDialog::CompressionDialog(QWidget* anchor)
    : core::DialogOverlay(anchor, false)
{
    setObjectName(QStringLiteral("compressionDialog"));
    panel()->setMaximumWidth(360);
    panel()->setMinimumWidth(300);
    QVBoxLayout* column = panelLayout();
    column->setSpacing(12);
    album_parts::addTitle(this, QStringLiteral("Compressing Images"), core::Glyph::Image, core::AppColors::accent);
    column->addWidget(album_parts::text(QStringLiteral("Optimizing images for faster upload"), 12, QFont::Normal,
                                        core::AppColors::secondaryText, panel()));
    // The widgets kept as members get panel() as parent, so Qt deletes them with it and the raw
    // pointers need no cleanup here.
    m_ring = new album_parts::ProgressRing(48, true, panel());
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_status = album_parts::text(QString(), 13, QFont::Normal, core::AppColors::primaryText, panel());
    m_status->setObjectName(QStringLiteral("compressionStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_bar = new QProgressBar(panel());
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(240, 6);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: #3A3A3A; border: none; border-radius: 3px; }"
                                        "QProgressBar::chunk { border-radius: 3px; background: qlineargradient(x1:0, y1:0,"
                                        " x2:1, y2:0, stop:0 #1ABC9C, stop:1 #FF6F3C); }"));
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    auto* filesRow = new QHBoxLayout();
    filesRow->addStretch();
    filesRow->addWidget(album_parts::icon(core::Glyph::Image, core::AppColors::mutedText, 14, panel()));
    m_files = album_parts::text(QString(), 11, QFont::Normal, core::AppColors::mutedText, panel());
    m_files->setObjectName(QStringLiteral("compressionFiles"));
    filesRow->addWidget(m_files);
    filesRow->addStretch();
    column->addLayout(filesRow);
}

void CompressionDialog::showProgress(const QString& status, int percent, int total)
{
    // The ring takes a fraction and the bar a percentage: 40 becomes 0.4 here and stays 40 below.
    // QProgressBar ignores a value outside its range, so callers have to keep to 0 to 100.
    m_ring->setFraction(percent / 100.0);
    m_status->setText(status.isEmpty() ? QStringLiteral("Compressing images...") : status);
    m_bar->setValue(percent);
    // The count is rounded down: 50 percent of 5 files reads "2 of 5 files".
    m_files->setText(QStringLiteral("%1 of %2 files").arg(filesForPercent(percent, total)).arg(total));
}

QString CompressionDialog::statusText() const
{
    return m_status->text();
}

QString CompressionDialog::filesText() const
{
    return m_files->text();
}

} // namespace kv::digital_album
