#include "core/widgets/page_parts.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kv::core {

QLabel* styledLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(getNormalTextStyle(size, weight).font);
    result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return result;
}

QWidget* loadingView(const QString& barName, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* bar = new QProgressBar(view);
    bar->setObjectName(barName);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return view;
}

void setUpCardGrid(QListView* view, const QString& name)
{
    view->setObjectName(name);
    view->setViewMode(QListView::ListMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setMovement(QListView::Static);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QListView#%1 { background: transparent; }").arg(name));
}

} // namespace kv::core
