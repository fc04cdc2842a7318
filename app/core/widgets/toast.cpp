/*
 * Stacks short notices in a column that floats over a host widget. showToast() looks up the
 * current overlay, which adds a toast to its column and then sizes and places itself around the
 * result. Each toast deletes itself, by its button or its timer, and its destruction triggers
 * another layout pass that closes the gap or hides the empty overlay. Event filters on the host
 * and the column trigger the same pass when either changes.
 */
#include "core/widgets/toast.h"

#include "core/logging/log_categories.h"
#include "core/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::core {

namespace {

QPointer<ToastOverlay>& currentOverlay()
{
    // A QPointer turns null when the overlay is destroyed, so callers get either a live overlay or
    // null.
    static QPointer<ToastOverlay> overlay;
    return overlay;
}

// An outlined bell, drawn so no icon theme is needed.
QPixmap bellIcon(int size, const QColor& color)
{
    // Twice the pixels at a device pixel ratio of 2: a size of 20 gives a 40 x 40 pixmap that is
    // still drawn and laid out as 20 x 20, and stays sharp on high-density screens.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6));
    const double s = size;
    QPainterPath body;
    body.moveTo(s * 0.2, s * 0.72);
    body.lineTo(s * 0.8, s * 0.72);
    body.cubicTo(s * 0.72, s * 0.62, s * 0.74, s * 0.5, s * 0.74, s * 0.42);
    body.cubicTo(s * 0.74, s * 0.24, s * 0.62, s * 0.16, s * 0.5, s * 0.16);
    body.cubicTo(s * 0.38, s * 0.16, s * 0.26, s * 0.24, s * 0.26, s * 0.42);
    body.cubicTo(s * 0.26, s * 0.5, s * 0.28, s * 0.62, s * 0.2, s * 0.72);
    p.drawPath(body);
    // Angles are in sixteenths of a degree: from 180 degrees through another 180, which is the
    // lower half of the ellipse.
    p.drawArc(QRectF(s * 0.42, s * 0.74, s * 0.16, s * 0.12), 180 * 16, 180 * 16);
    return pixmap;
}

class Toast : public QFrame {
public:
    Toast(const QString& message, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("toast"));
        setStyleSheet(QStringLiteral("QFrame#toast { background-color: %1; border: 1px solid %2; border-radius: 8px; }"
                                     " QLabel { background: transparent; color: %3; font-size: 14px; }"
                                     " QToolButton { background: transparent; color: %4; border: none;"
                                     " min-height: 20px; padding: 0px; }")
                          .arg(AppColors::panel.name(), AppColors::border.name(), AppColors::primaryText.name(),
                               AppColors::secondaryText.name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(10);
        auto* bell = new QLabel(this);
        bell->setPixmap(bellIcon(20, AppColors::accent));
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("toastMessage"));
        text->setWordWrap(false);
        // Plain text keeps markup in a message from being interpreted; it appears as typed.
        text->setTextFormat(Qt::PlainText);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("toastClose"));
        close->setText(QStringLiteral("✕"));
        close->setCursor(Qt::PointingHandCursor);
        row->addWidget(bell);
        row->addWidget(text, 1);
        row->addWidget(close);
        connect(close, &QToolButton::clicked, this, &QObject::deleteLater);
        // The button and the timer may both ask for deletion, which is harmless: deleteLater()
        // deletes once, and the timer goes with its context object.
        QTimer::singleShot(ToastOverlay::kLifetime, this, &QObject::deleteLater);
    }
};

} // namespace

ToastOverlay::ToastOverlay(QWidget* host) : QWidget(host), m_column(new QWidget(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    host->installEventFilter(this);
    m_column->installEventFilter(this);
    relayout();
    hide(); // shown while it holds a toast
}

ToastOverlay::~ToastOverlay()
{
    // Only the current overlay clears the pointer, so destroying one that has already been
    // replaced leaves its successor in place.
    if (currentOverlay() == this)
        currentOverlay() = nullptr;
}

// Takes a message and so hides QWidget::show(); the overlay itself becomes visible through
// relayout().
void ToastOverlay::show(const QString& message)
{
    auto* toast = new Toast(message, m_column);
    m_column->layout()->addWidget(toast);
    // A child added to a shown parent stays hidden until shown, and its layout would leave it
    // out of the stack's size.
    toast->show();
    connect(toast, &QObject::destroyed, this, [this] {
        // The toast is still a child while destroyed() runs; lay out once it is gone.
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    });
    relayout();
}

QStringList ToastOverlay::messages() const
{
    // The labels sit inside the toasts, so the search has to be recursive, unlike the one for the
    // toasts themselves in relayout().
    QStringList result;
    for (auto* label : m_column->findChildren<QLabel*>(QStringLiteral("toastMessage"))) {
        if (label->parentWidget() && !label->parentWidget()->property("closing").toBool())
            result << label->text();
    }
    return result;
}

void ToastOverlay::relayout()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    // Applies pending layout changes first, so that the size hint already counts a toast that was
    // just added or removed.
    m_column->layout()->activate();
    const QSize size = m_column->sizeHint();
    const int margin = 16;
    // With a host 800 wide and a stack 300 wide, the overlay starts at x = 484, leaving 16 px on
    // the right. With a host 200 wide, the stack is cut to 168 and starts at x = 16.
    const int width = qMin(size.width(), qMax(0, host->width() - 2 * margin));
    setGeometry(qMax(0, host->width() - width - margin), margin, width, size.height());
    m_column->setGeometry(0, 0, width, size.height());
    const bool any = !m_column->findChildren<QFrame*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly).isEmpty();
    // The overlay covers only the stack and is hidden when empty, so the rest of the host keeps
    // receiving the mouse.
    setVisible(any);
    if (any)
        raise();
}

bool ToastOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // A toast that grows or shrinks after it was stacked gets its room.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        relayout();
    // A widget added to the host later would be stacked above the overlay, so relayout() raises it
    // again. The call is queued because ChildAdded can arrive while the child is still being
    // constructed.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ToastOverlay::setCurrent(ToastOverlay* overlay)
{
    // The overlay is not owned here; passing null sends later toasts to the log.
    currentOverlay() = overlay;
}

ToastOverlay* ToastOverlay::current()
{
    return currentOverlay();
}

void showToast(const QString& message)
{
    if (ToastOverlay* overlay = ToastOverlay::current())
        overlay->show(message);
    else
        qCInfo(lcApp).noquote() << "Toast (no overlay):" << message;
}

} // namespace kv::core
