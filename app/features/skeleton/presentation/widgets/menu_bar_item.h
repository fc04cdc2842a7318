// One menu of the in-window menu bar: a centred title that opens its entries as a drop-down.
#pragma once

#include <QIcon>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <vector>

class QMenu;

namespace kv::skeleton {

// One entry: 150 wide, the label on the left and a small icon at the right end.
QWidgetAction* menuSubItem(const QString& label, std::function<void()> action, const QIcon& icon, QObject* parent);

class MenuBarItem : public QToolButton {
    Q_OBJECT
public:
    MenuBarItem(const QString& title, const std::vector<QWidgetAction*>& entries, QWidget* parent = nullptr);

    QString title() const { return text(); }
    QMenu* entriesMenu() const { return m_menu; }
    // The entry with this label, or null.
    QAction* entry(const QString& label) const;

private:
    void settleHover();

    QMenu* m_menu;
};

} // namespace kv::skeleton
