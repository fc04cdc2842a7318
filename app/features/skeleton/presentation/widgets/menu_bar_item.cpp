#include "features/skeleton/presentation/widgets/menu_bar_item.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace kv::skeleton {
namespace {

constexpr int kEntryWidth = 150;

// The row an entry shows; a click on it runs the entry's action and closes the drop-down.
class MenuEntryRow : public QWidget {
public:
    MenuEntryRow(const QString& label, const QIcon& icon, QAction* action, QWidget* parent)
        : QWidget(parent), m_action(action)
    {
        setFixedWidth(kEntryWidth);
        setAttribute(Qt::WA_Hover);
        setAutoFillBackground(true);
        auto* text = new QLabel(label, this);
        text->setFont(core::getNormalTextStyle(12, QFont::Medium).font);
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(10, 10));
        // A label longer than the entry goes on to a second line instead of being cut.
        text->setObjectName(QStringLiteral("menuEntryLabel"));
        text->setWordWrap(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 8, 10, 8);
        row->addWidget(text, 1);
        row->addWidget(picture);
        setFixedHeight(row->totalHeightForWidth(kEntryWidth));
        setHighlighted(false);
    }

protected:
    void enterEvent(QEnterEvent*) override { setHighlighted(true); }
    void leaveEvent(QEvent*) override { setHighlighted(false); }
    // A closing drop-down sends no leave: the chosen row would come back highlighted.
    void hideEvent(QHideEvent*) override { setHighlighted(false); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                menu->close();
                break;
            }
        }
        m_action->trigger();
    }

private:
    void setHighlighted(bool on)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, on ? core::AppColors::border : core::AppColors::panel);
        setPalette(p);
    }

    QAction* m_action;
};

} // namespace

QWidgetAction* menuSubItem(const QString& label, std::function<void()> action, const QIcon& icon, QObject* parent)
{
    auto* entry = new QWidgetAction(parent);
    entry->setText(label);
    entry->setIcon(icon);
    QObject::connect(entry, &QAction::triggered, entry, [action = std::move(action)] { action(); });
    entry->setDefaultWidget(new MenuEntryRow(label, icon, entry, nullptr));
    return entry;
}

MenuBarItem::MenuBarItem(const QString& title, const std::vector<QWidgetAction*>& entries, QWidget* parent)
    : QToolButton(parent)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("menuBarItem"));
    setText(title);
    setFont(core::getNormalTextStyle(12, QFont::Medium).font);
    setFixedWidth(int(core::AppFunctions::computeTextWidth(title, core::getNormalTextStyle())));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 0; }")
                              .arg(core::AppColors::panel.name(), core::AppColors::border.name()));
    for (QWidgetAction* entry : entries) {
        entry->setParent(m_menu);
        m_menu->addAction(entry);
    }
    setMenu(m_menu);
    // While the drop-down is open it takes the pointer, so the title never hears that the
    // pointer left; once it closes, the title drops its hover look unless the pointer is on it.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] { settleHover(); }, Qt::QueuedConnection);
    });
}

void MenuBarItem::settleHover()
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())))
        setAttribute(Qt::WA_UnderMouse, false);
    setDown(false);
    update();
}

QAction* MenuBarItem::entry(const QString& label) const
{
    for (QAction* action : m_menu->actions()) {
        if (action->text() == label)
            return action;
    }
    return nullptr;
}

} // namespace kv::skeleton
