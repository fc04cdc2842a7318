/*
 * Builds ready-made pieces of a page from stock Qt widgets: a label, a loading view, a failure
 * view and the settings of a card grid. The builders hand back widgets owned by the given parent
 * through Qt's parent chain, and connect no signals. The object names they set serve as handles
 * for lookup and, in the grid, as the style sheet's selector.
 */
#include "core/widgets/page_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/painted_icons.h"

#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::core {

QLabel* styledLabel(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setFont(getNormalTextStyle(size, weight).font);
    // name() gives the colour as #rrggbb, so an alpha in `color` is dropped. The colour lives in
    // the style sheet, so a later palette change does not recolour the text.
    result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    return result;
}

QWidget* loadingView(const QString& barName, QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* bar = new QProgressBar(view);
    bar->setObjectName(barName);
    // An empty range turns the bar into Qt's moving busy indicator, so no value is ever set.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return view;
}

LoadFailureView loadFailureView(const QPixmap& icon, const QString& title, const QString& name, QWidget* parent)
{
    // The message and the button are children of the view: deleting the view deletes them too, and
    // the pointers in the returned struct dangle from then on.
    LoadFailureView parts;
    parts.view = new QWidget(parent);
    parts.view->setObjectName(name + QStringLiteral("ErrorView"));
    auto* iconLabel = new QLabel(parts.view);
    iconLabel->setPixmap(icon);
    iconLabel->setAlignment(Qt::AlignCenter);
    QLabel* titleLabel = styledLabel(title, 18, QFont::DemiBold, AppColors::primaryText, parts.view);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    parts.message = styledLabel(QString(), 13, QFont::Normal, AppColors::secondaryText, parts.view);
    parts.message->setObjectName(name + QStringLiteral("ErrorMessage"));
    parts.message->setWordWrap(true);
    parts.message->setAlignment(Qt::AlignCenter);
    parts.message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.retry = new QPushButton(paintedIcon(Glyph::Refresh, QColor(Qt::white)), QStringLiteral("Retry"), parts.view);
    parts.retry->setObjectName(QStringLiteral("retryButton"));
    parts.retry->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(parts.view);
    layout->setContentsMargins(48, 0, 48, 24);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(iconLabel);
    layout->addWidget(titleLabel);
    layout->addWidget(parts.message);
    layout->addSpacing(6);
    layout->addWidget(parts.retry, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    return parts;
}

void setUpCardGrid(QListView* view, const QString& name)
{
    view->setObjectName(name);
    view->setViewMode(QListView::ListMode);
    // List mode stacks its items in one column by default; flow and wrapping together turn it into
    // rows of cards.
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    // Lays the cards out again on each resize, so the number per row follows the width.
    view->setResizeMode(QListView::Adjust);
    // The view measures one item and uses that size for the others, so the delegate's size hint
    // must not vary by item.
    view->setUniformItemSizes(true);
    view->setMovement(QListView::Static);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFrameShape(QFrame::NoFrame);
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->viewport()->setAutoFillBackground(false);
    // The id selector matches the object name set at the top and keeps the rule off child widgets
    // such as the scroll bar.
    view->setStyleSheet(QStringLiteral("QListView#%1 { background: transparent; }").arg(name));
}

} // namespace kv::core
