#include "core/widgets/dialog_overlay.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kv::core {

DialogOverlay::DialogOverlay(QWidget* anchor, bool dismissible)
    : QWidget(anchor ? anchor->window() : nullptr)
    , m_panel(new QFrame(this))
    , m_panelLayout(new QVBoxLayout(m_panel))
    , m_dismissible(dismissible)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("dialogPanel"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#dialogPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    m_panel->setMinimumWidth(420);
    m_panel->setMaximumWidth(520);
    m_panelLayout->setContentsMargins(24, 24, 24, 20);
    m_panelLayout->setSpacing(12);
    m_panel->installEventFilter(this);
    // Centred by stretches rather than by alignment, so a panel with wrapping text gets the
    // height that text needs at the panel's own width.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_panel);
    row->addStretch();
    auto* centring = new QVBoxLayout(this);
    centring->addStretch();
    centring->addLayout(row);
    centring->addStretch();
    if (parentWidget())
        parentWidget()->installEventFilter(this);
}

void DialogOverlay::setBackdrop(int dimAlpha, qreal blurRadius)
{
    m_dimAlpha = dimAlpha;
    m_blurRadius = blurRadius;
}

void DialogOverlay::open()
{
    fitToWindow();
    takeBlurredBackdrop();
    raise();
    show();
}

void DialogOverlay::fitToWindow()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

// The window as it looks now, blurred once (the dialog is modal, the page below waits); a
// resized window stretches it.
void DialogOverlay::takeBlurredBackdrop()
{
    m_blurred = {};
    if (m_blurRadius <= 0 || !parentWidget())
        return;
    const QPixmap shot = parentWidget()->grab();
    QGraphicsScene scene;
    auto* item = scene.addPixmap(shot);
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(m_blurRadius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QPixmap blurred(shot.size());
    blurred.setDevicePixelRatio(shot.devicePixelRatio());
    blurred.fill(Qt::transparent);
    QPainter painter(&blurred);
    const QRectF area(QPointF(0, 0), shot.deviceIndependentSize());
    scene.render(&painter, area, area);
    painter.end();
    m_blurred = blurred;
}

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToWindow();
    // The shadow reaches beyond the panel's own area, which is all Qt repaints when it moves.
    if (watched == m_panel && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        update();
    return QWidget::eventFilter(watched, event);
}

void DialogOverlay::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the barrier never reach the page below.
    event->accept();
    if (m_dismissible && !m_panel->geometry().contains(event->position().toPoint())) {
        Q_EMIT dismissed();
        close();
    }
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        Q_EMIT dismissed();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DialogOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_blurred.isNull())
        painter.drawPixmap(rect(), m_blurred);
    painter.fillRect(rect(), QColor(0, 0, 0, m_dimAlpha));
    if (PanelShadow::areaAround(m_panel->geometry()).intersects(event->rect()))
        m_shadow.paint(painter, m_panel);
}

} // namespace kv::core
