/*
 * Builds a coloured message bar as a direct child of the anchor's window, sized and placed by hand
 * rather than by a layout. Bars are found again by their object name, so the window itself is the
 * only record of what is showing. A timer deletes the bar when its time is up.
 */
#include "core/widgets/snack_bar.h"

#include "core/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kv::core {

void showSnackBar(QWidget* anchor, const QString& message, SnackBarKind kind, std::chrono::milliseconds duration)
{
    // Without an anchor there is no window to draw on, so the message is dropped silently.
    if (!anchor)
        return;
    QWidget* window = anchor->window();
    const QColor colour = kind == SnackBarKind::Failure   ? AppColors::error
                          : kind == SnackBarKind::Success ? AppColors::success
                          : kind == SnackBarKind::Accent  ? AppColors::accent
                                                          : AppColors::warning;
    // One bar at a time: a new message replaces the one on screen.
    for (auto* old : window->findChildren<QWidget*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly))
        old->deleteLater();

    auto* bar = new QWidget(window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#snackBar { background-color: %1; border-radius: 4px; }"
                                      " QLabel { background: transparent; color: white; font-size: 14px; }")
                           .arg(colour.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    auto* label = new QLabel(message, bar);
    label->setObjectName(QStringLiteral("snackBarMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    row->addWidget(label);
    const int margin = 16;
    // A 400 px window gives a 368 px bar; one narrower than 32 px gives 0, not a negative width.
    // The width is fixed before adjustSize(), so the height is worked out for text wrapped to that
    // width.
    const int width = qMax(0, window->width() - 2 * margin);
    bar->setFixedWidth(width);
    bar->adjustSize();
    bar->move(margin, window->height() - bar->height() - margin);
    bar->show();
    bar->raise();
    // Kept on the bar so that the time it stays can be read back.
    bar->setProperty("durationMs", qlonglong(duration.count()));
    // With the bar as context object, the timer is dropped if a newer message deletes the bar
    // first.
    QTimer::singleShot(duration, bar, &QObject::deleteLater);
}

} // namespace kv::core
