#include "core/widgets/window_following_list_view.h"

#include <QEvent>
#include <QResizeEvent>

namespace kv::core {

bool WindowFollowingListView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        window()->removeEventFilter(this);
        window()->installEventFilter(this);
        updateGrid();
    }
    return QListView::event(event);
}

bool WindowFollowingListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        updateGrid();
    return QListView::eventFilter(watched, event);
}

void WindowFollowingListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    updateGrid();
}

} // namespace kv::core
