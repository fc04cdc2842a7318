/*
 * The destructive mark is a dynamic property on the action itself, read back when an entry's style
 * option is filled in; an unmarked action reads as false.
 */
#include "core/widgets/card_menu.h"

#include "core/theme/app_theme.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace kv::core {
namespace {

const char* const kDestructive = "destructive";

} // namespace

void CardMenu::markDestructive(QAction* action)
{
    action->setProperty(kDestructive, true);
}

bool CardMenu::isDestructive(const QAction* action)
{
    return action->property(kDestructive).toBool();
}

void CardMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base call fills the option first; run later, it could overwrite the error colour.
    QMenu::initStyleOption(option, action);
    if (isDestructive(action)) {
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            option->palette.setColor(role, AppColors::error);
    }
}

} // namespace kv::core
