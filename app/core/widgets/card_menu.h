// The menu of a card's three-dot button: its entries carry icons, and destructive ones (such as
// "Delete") draw their label in the error colour.
#pragma once

#include <QMenu>

class QAction;

namespace kv::core {

class CardMenu : public QMenu {
public:
    using QMenu::QMenu;

    static void markDestructive(QAction* action);
    static bool isDestructive(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace kv::core
