/*
 * Stacks the menu bar at its own height above the given content, which gets the remaining height;
 * both are children of the page and go with it.
 */
#include "features/skeleton/presentation/pages/skeleton_page.h"

#include "features/skeleton/presentation/widgets/custom_menu_bar.h"

#include <QVBoxLayout>

namespace kv::skeleton {

SkeletonPage::SkeletonPage(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_menuBar(new CustomMenuBar(this))
    , m_content(content)
{
    setObjectName(QStringLiteral("skeletonPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_menuBar);
    // Null content leaves the menu bar alone in the column.
    if (m_content) {
        m_content->setParent(this);
        column->addWidget(m_content, 1);
    }
}

} // namespace kv::skeleton
