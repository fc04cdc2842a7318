/*
 * Sets up a wrapping, read-only tile list and calls the subclass's updateGrid() whenever the view
 * or its window changes size. The view filters its window's events, because the window can be
 * resized without the view getting a resize event of its own.
 */
#include "core/widgets/window_following_list_view.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

namespace kv::core {

WindowFollowingListView::WindowFollowingListView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that comes and goes would change the width the columns are cut from.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    verticalScrollBar()->setSingleStep(24);
}

bool WindowFollowingListView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        // Reparenting can change what window() returns, so the filter is put on the window of the
        // moment, and the grid is set before the base class handles the event.
        window()->removeEventFilter(this);
        window()->installEventFilter(this);
        updateGrid();
    }
    return QListView::event(event);
}

bool WindowFollowingListView::eventFilter(QObject* watched, QEvent* event)
{
    // A window the view has since left may still report here; comparing with window() ignores it.
    if (watched == window() && event->type() == QEvent::Resize)
        updateGrid();
    return QListView::eventFilter(watched, event);
}

void WindowFollowingListView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so updateGrid() runs after its own handling of the new size.
    QListView::resizeEvent(event);
    updateGrid();
}

} // namespace kv::core
