#include "core/widgets/dialog_overlay.h"

#include "core/theme/app_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::core {
namespace {

// The least height of the scrolling part: what is left for it in a short window.
constexpr int kLeastContentHeight = 48;

// The panel's scrolling part. It asks for the whole height of its content at its width (a plain
// scroll area caps its wish at a few lines), so wrapped text gets its lines, yet it can shrink to
// a few lines, and then scrolls. It reports no height-for-width: a layout never shrinks such an
// item below it, and would squash the buttons instead.
class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* parent)
        : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("dialogContentScroll"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* content = new QWidget(this);
        content->setObjectName(QStringLiteral("dialogBody"));
        followContent(content);
        setStyleSheet(QStringLiteral("QScrollArea#dialogContentScroll, QWidget#dialogBody { background: transparent; }"
                                     "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 2px; }"
                                     "QScrollBar::handle:vertical { background: #4A4A4A; border-radius: 3px; min-height: 24px; }"
                                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
        viewport()->setAutoFillBackground(false);
        // Filtered by the scroll area from here on.
        setWidget(content);
    }

    QSize sizeHint() const override
    {
        const QSize hint = widget()->sizeHint();
        if (!widget()->hasHeightForWidth())
            return hint;
        // Until a layout gave it its width, the width the content asks for.
        const int width = testAttribute(Qt::WA_Resized) ? this->width() : hint.width();
        return {hint.width(), widget()->heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        const QSize least = widget()->minimumSizeHint();
        return {least.width(), std::min(least.height(), kLeastContentHeight)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (event->size().width() != event->oldSize().width() && widget()->hasHeightForWidth())
            updateGeometry();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The content changed what it needs: the panel asks again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            followContent(widget());
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // The content is never pressed below the height it asks for (buttons styled with a small
    // least height would give way first): past that it scrolls. With wrapping text that height
    // is the one for its width, which the scroll area keeps by itself; its plain size hint is
    // the one for another width, often a line taller, and would scroll a panel that has the
    // room for it.
    static void followContent(QWidget* content)
    {
        const QSizePolicy::Policy vertical = content->hasHeightForWidth() ? QSizePolicy::Preferred : QSizePolicy::Minimum;
        if (content->sizePolicy().verticalPolicy() != vertical)
            content->setSizePolicy(QSizePolicy::Preferred, vertical);
    }
};

// A row is a button row when everything it holds is a button, a spacing or such a row.
bool holdsOnlyButtons(QLayout* row)
{
    bool anyButton = false;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (!qobject_cast<QAbstractButton*>(widget))
                return false;
            anyButton = true;
        } else if (QLayout* inner = item->layout()) {
            if (!holdsOnlyButtons(inner))
                return false;
            anyButton = true;
        }
    }
    return anyButton;
}

} // namespace

DialogOverlay::DialogOverlay(QWidget* anchor, bool dismissible)
    : QWidget(anchor ? anchor->window() : nullptr)
    , m_panel(new QFrame(this))
    , m_scroll(new ContentScroll(m_panel))
    , m_panelLayout(new QVBoxLayout(m_scroll->widget()))
    , m_buttonRow(new QVBoxLayout())
    , m_dismissible(dismissible)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("dialogPanel"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#dialogPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    m_panel->setMinimumWidth(420);
    m_panel->setMaximumWidth(520);
    // The content's margins are the panel's padding; a scroll bar runs along the panel's edge.
    auto* frame = new QVBoxLayout(m_panel);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->addWidget(m_scroll, 1);
    // A pinned row keeps its whole height: the scrolling part gives way instead.
    auto* pinned = new QWidget(m_panel);
    pinned->setObjectName(QStringLiteral("dialogButtonRow"));
    pinned->setStyleSheet(QStringLiteral("QWidget#dialogButtonRow { background: transparent; }"));
    pinned->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    pinned->setLayout(m_buttonRow);
    frame->addWidget(pinned);
    m_panelLayout->setContentsMargins(24, 24, 24, 20);
    m_panelLayout->setSpacing(12);
    m_panel->installEventFilter(this);
    // Centred by stretches rather than by alignment, so a panel with wrapping text gets the
    // height that text needs at the panel's own width. The stretches take all the room left:
    // the panel's growing scrolling part would otherwise claim a share of it, and a short
    // dialog would stand a third of the window high with gaps between its lines.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_panel);
    row->addStretch(1);
    auto* centring = new QVBoxLayout(this);
    centring->addStretch(1);
    centring->addLayout(row);
    centring->addStretch(1);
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
    pinButtonRow();
    fitToWindow();
    takeBlurredBackdrop();
    raise();
    show();
}

void DialogOverlay::pinButtonRow()
{
    if (m_buttonRowPinned)
        return;
    m_buttonRowPinned = true;
    // A dialog of one piece (a form with its own buttons) scrolls as a whole.
    const int last = m_panelLayout->count() - 1;
    if (last < 1)
        return;
    QLayoutItem* item = m_panelLayout->itemAt(last);
    QLayout* row = item->layout();
    auto* button = qobject_cast<QAbstractButton*>(item->widget());
    if (!(row ? holdsOnlyButtons(row) : button != nullptr))
        return;
    m_panelLayout->takeAt(last);
    // The row keeps the padding it had at the content's sides and bottom.
    const QMargins padding = m_panelLayout->contentsMargins();
    m_panelLayout->setContentsMargins(padding.left(), padding.top(), padding.right(), 0);
    m_buttonRow->setContentsMargins(padding.left(), 0, padding.right(), padding.bottom());
    m_buttonRow->setSpacing(0);
    m_buttonRow->addSpacing(m_panelLayout->spacing());
    if (row) {
        row->setParent(nullptr);
        m_buttonRow->addLayout(row);
    } else {
        m_buttonRow->addWidget(button, 0, item->alignment());
        delete item;
    }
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
