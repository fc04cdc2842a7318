/*
 * Lays out the product name and three drop-down menus in one row and turns a chosen entry into a
 * route change, a dialog or a request to a provided object. The route entries need nothing from
 * the bar, while the others pass the bar itself along as the place in the widget tree they act
 * from. The bar must therefore sit below the widgets that provide the project bloc and the
 * signed-in user service by the time an entry is chosen.
 */
#include "features/skeleton/presentation/widgets/custom_menu_bar.h"

#include "core/bloc/bloc_provider.h"
#include "core/bloc/view_context.h"
#include "core/router/router.h"
#include "core/services/signed_in_user_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/widgets/normal_text.h"
#include "core/widgets/painted_icons.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "features/home/presentation/widgets/new_project_dialog.h"
#include "features/skeleton/presentation/widgets/menu_bar_item.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>

namespace kv::skeleton {
namespace {

// The 10 matches the 10 by 10 pixmap that an entry's row takes from its icon.
QIcon glyph(core::Glyph glyph)
{
    return core::paintedIcon(glyph, core::AppColors::secondaryText, 10);
}

} // namespace

CustomMenuBar::CustomMenuBar(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("customMenuBar"));
    // The object name in the selector keeps the background and rounding on the bar; a bare
    // declaration would pass down to the child widgets too.
    setStyleSheet(QStringLiteral("QFrame#customMenuBar { background: %1; border-radius: 4px; }")
                      .arg(core::AppColors::panel.name()));
    auto* elevation = new QGraphicsDropShadowEffect(this);
    elevation->setBlurRadius(6);
    elevation->setOffset(0, 1);
    elevation->setColor(QColor(0, 0, 0, 120));
    // The bar takes ownership of the effect and holds one at a time, so setting another here would
    // delete this shadow.
    setGraphicsEffect(elevation);

    const QString productName = QStringLiteral("Kavisto");
    auto* name = new core::NormalText(productName, 13, QFont::Medium, this);
    name->setObjectName(QStringLiteral("productName"));
    // The width is measured with the style for 14, not the label's own 13, so changing the label's
    // size alone leaves it as it is.
    name->setFixedWidth(int(core::AppFunctions::computeTextWidth(productName, core::getNormalTextStyle(14))));

    // The bar is only the entries' first parent: each MenuBarItem moves its entries into its own
    // drop-down. They still go with the bar, so the callbacks that capture `this` do not outlive
    // it. The order here is the order on screen.
    m_menus = {
        new MenuBarItem(QStringLiteral("File"),
                        {menuSubItem(QStringLiteral("New project"), [this] { newProject(); }, glyph(core::Glyph::Add), this),
                         menuSubItem(QStringLiteral("Refresh projects"), [this] { refreshProjects(); },
                                     glyph(core::Glyph::Refresh), this),
                         menuSubItem(QStringLiteral("Close"), [this] { goHome(); }, glyph(core::Glyph::Close), this)},
                        this),
        new MenuBarItem(QStringLiteral("Account"),
                        {menuSubItem(QStringLiteral("My Portfolios"),
                                     [] { core::AppRouter::go(QStringLiteral("/portfolio/dashboard")); },
                                     glyph(core::Glyph::Work), this),
                         menuSubItem(QStringLiteral("Sign out"), [this] { signOut(); }, glyph(core::Glyph::Logout), this)},
                        this),
        new MenuBarItem(QStringLiteral("Settings"),
                        {menuSubItem(QStringLiteral("Performance Settings"),
                                     [] { core::AppRouter::go(QStringLiteral("/performance-settings")); },
                                     glyph(core::Glyph::Speed), this)},
                        this),
    };

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    row->addWidget(name, 0, Qt::AlignVCenter);
    for (MenuBarItem* menu : m_menus)
        row->addWidget(menu);
    // Takes up the spare width, which keeps the name and the menus together at the left.
    row->addStretch();
}

// The first menu with the title decides: entry("File", "Sign out") is null although "Account" has
// that label. Both texts must match exactly, case included.
QAction* CustomMenuBar::entry(const QString& title, const QString& label) const
{
    for (MenuBarItem* menu : m_menus) {
        if (menu->title() == title)
            return menu->entry(label);
    }
    return nullptr;
}

void CustomMenuBar::newProject()
{
    home::NewProjectDialog::showOver(this);
}

void CustomMenuBar::refreshProjects()
{
    core::BlocProvider::of<home::ProjectBloc>(this).add(home::RefreshProjects{core::ViewContext{this}});
}

// Runs for the "Close" entry, which leaves the current page for the home route and does not end
// the program.
void CustomMenuBar::goHome()
{
    // Going to the page that is shown would build it anew; the list stays as it is instead.
    if (core::AppRouter::location() != QLatin1String("/home"))
        core::AppRouter::go(QStringLiteral("/home"));
}

void CustomMenuBar::signOut()
{
    core::BlocProvider::of<core::SignedInUserService>(this).requestSignOut(core::ViewContext{this});
}

} // namespace kv::skeleton
