#include "features/photo_selection/presentation/widgets/sync_progress_overlay.h"

#include "core/theme/app_theme.h"
#include "features/photo_selection/presentation/widgets/panel_parts.h"
#include "features/photo_selection/presentation/widgets/photo_selection_layout.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::photo_selection {
namespace {

constexpr int kCardWidth = 500;

QString count(const std::optional<int>& done, const std::optional<int>& total)
{
    return QStringLiteral("%1/%2").arg(done.value_or(0)).arg(total.value_or(0));
}

} // namespace

SyncProgressOverlay::SyncProgressOverlay(QWidget* area)
    : QWidget(area)
    , m_card(new QFrame(this))
    , m_label(panel_parts::text(QString(), 15, QFont::DemiBold, core::AppColors::primaryText, m_card))
    , m_percent(panel_parts::text(QString(), 12, QFont::Medium, core::AppColors::accent, m_card))
    , m_bar(new QProgressBar(m_card))
    , m_remaining(panel_parts::text(QString(), 11, QFont::Normal, core::AppColors::secondaryText, m_card))
    , m_counters(panel_parts::text(QString(), 11, QFont::Normal, core::AppColors::secondaryText, m_card))
    , m_current(panel_parts::text(QString(), 10, QFont::Normal, core::AppColors::mutedText, m_card))
{
    setObjectName(QStringLiteral("syncProgressOverlay"));
    m_card->setObjectName(QStringLiteral("syncProgressCard"));
    m_card->setStyleSheet(QStringLiteral("QFrame#syncProgressCard { background: %1; border: 1px solid %2;"
                                         " border-radius: 12px; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_current->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(8);
    layout->addWidget(m_label);
    layout->addWidget(m_percent);
    layout->addWidget(m_bar);
    layout->addWidget(m_remaining);
    layout->addWidget(m_counters);
    layout->addWidget(m_current);
    area->installEventFilter(this);
    hide();
}

void SyncProgressOverlay::showProgress(const PhotoSelectionData& data)
{
    m_label->setText(data.loadingLabel.value_or(QString()) + QStringLiteral("..."));
    m_bar->setRange(0, data.progress ? 1000 : 0);
    m_bar->setValue(data.progress ? int(std::clamp(*data.progress, 0.0, 1.0) * 1000) : 0);
    m_percent->setVisible(data.progress.has_value());
    m_percent->setText(QStringLiteral("%1%").arg(int(std::clamp(data.progress.value_or(0), 0.0, 1.0) * 100)));
    m_remaining->setVisible(data.estimatedTimeRemaining.has_value());
    m_remaining->setText(data.estimatedTimeRemaining.value_or(QString()));
    const bool counted = data.totalFilesToCompress || data.totalFilesToUpload || data.skippedFiles;
    m_counters->setVisible(counted);
    m_counters->setText(QStringLiteral("Compression %1   Upload %2   Skipped %3")
                            .arg(count(data.compressedFiles, data.totalFilesToCompress),
                                 count(data.uploadedFiles, data.totalFilesToUpload))
                            .arg(data.skippedFiles.value_or(0)));
    m_current->setVisible(data.currentFileBeingProcessed.has_value());
    m_current->setText(data.currentFileBeingProcessed.value_or(QString()));
    setGeometry(parentWidget()->rect());
    fitCard();
    show();
    raise();
}

QString SyncProgressOverlay::labelText() const
{
    return m_label->text();
}

bool SyncProgressOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        fitCard();
    }
    return QWidget::eventFilter(watched, event);
}

void SyncProgressOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 204));
}

void SyncProgressOverlay::fitCard()
{
    const bool compact = windowClassOf(window()->width()) == WindowClass::Narrow;
    const int width = std::min(compact ? int(window()->width() * 0.9) : kCardWidth, std::max(0, this->width() - 16));
    m_card->setFixedWidth(width);
    m_card->adjustSize();
    m_card->move((this->width() - width) / 2, std::max(0, (height() - m_card->height()) / 2));
}

} // namespace kv::photo_selection
