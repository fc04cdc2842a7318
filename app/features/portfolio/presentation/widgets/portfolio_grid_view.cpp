/*
 * Shows the portfolios as a grid of cards exactly as high as its rows, and passes what is clicked
 * on as signals that carry the whole portfolio. A model reset, a new width or a new column count
 * leads to updateGrid, which derives the cell size and the view's height. Pointer moves lead to
 * setHoveredCard, which runs two animations; the delegate reads their values back through
 * hoverAmount while painting. The delegate speaks in model indexes, and this view translates them
 * into portfolios or a menu.
 */
#include "features/portfolio/presentation/widgets/portfolio_grid_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/card_menu.h"
#include "core/widgets/cells_in_view.h"
#include "core/widgets/network_image_cache.h"
#include "core/widgets/page_parts.h"
#include "features/portfolio/presentation/widgets/portfolio_card_delegate.h"

#include <QHoverEvent>
#include <QResizeEvent>

namespace kv::portfolio {
namespace {

constexpr int kHoverMs = 150;

} // namespace

PortfolioGridView::PortfolioGridView(QWidget* parent)
    : QListView(parent)
    , m_model(new PortfolioListModel(this))
    , m_delegate(new PortfolioCardDelegate(this))
{
    core::setUpCardGrid(this, QStringLiteral("portfolioGrid"));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // updateGrid makes the view high enough for every row, so there is nothing to scroll inside
    // it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The last column's gap lies past the right edge, so the cards line up with the page.
    setViewportMargins(0, 0, -PortfolioCardDelegate::kGap, 0);

    m_delegate->setHoverAmount([this](int row) { return hoverAmount(row); });
    for (QVariantAnimation* animation : {&m_hoverIn, &m_hoverOut}) {
        animation->setDuration(kHoverMs);
        // The animated value is not passed on: each tick merely repaints the viewport, and the
        // delegate then asks hoverAmount for each row it paints.
        connect(animation, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    }
    m_hoverIn.setStartValue(0.0);
    m_hoverIn.setEndValue(1.0);
    m_hoverOut.setStartValue(1.0);
    m_hoverOut.setEndValue(0.0);

    connect(m_delegate, &PortfolioCardDelegate::editRequested, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT editRequested(m_model->portfolioAt(index.row()));
    });
    connect(m_delegate, &PortfolioCardDelegate::menuRequested, this,
            [this](const QModelIndex& index, const QPoint& at) {
                if (index.isValid())
                    makeMenu(index.row())->popup(at);
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, &PortfolioGridView::updateGrid);
    // A cover that arrived repaints only the cards that show it.
    connect(&core::NetworkImageCache::instance(), &core::NetworkImageCache::imageReady, this, [this](const QString& url) {
        // A portfolio without a picture holds an empty optional, which equals no url, so its card
        // is left alone.
        core::repaintCellsInView(this, [this, &url](int row) { return m_model->portfolioAt(row).profileImageUrl == url; });
    });
}

void PortfolioGridView::setColumnCount(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateGrid();
}

QSize PortfolioGridView::cardSize() const
{
    const QSize grid = gridSize();
    return QSize(grid.width() - PortfolioCardDelegate::kGap, grid.height() - PortfolioCardDelegate::kGap);
}

// The height set by updateGrid is reported as the preferred one, in place of the general default
// that QListView would give.
QSize PortfolioGridView::sizeHint() const
{
    return QSize(QListView::sizeHint().width(), height());
}

void PortfolioGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // updateGrid changes the view's height, which brings another resize event. Reacting to the
    // width alone keeps that from going round in circles.
    if (event->size().width() != event->oldSize().width())
        updateGrid();
}

// Each cell keeps the gap on its right and below, so `columns` cells fill the viewport; the view
// is as high as its rows. QListView wraps an item that would touch the right edge, so leave it a
// pixel.
void PortfolioGridView::updateGrid()
{
    // With a viewport 937 wide and 3 columns a cell is 312 wide, the card 300 and the grid 312 by
    // 292. The lower bound leaves the card at least 1 pixel wide in a very narrow window.
    const int cellWidth =
        std::max(PortfolioCardDelegate::kGap + 1, (viewport()->width() - 1) / std::max(1, m_columns));
    const int cardWidth = cellWidth - PortfolioCardDelegate::kGap;
    const QSize grid(cellWidth, cardWidth * 14 / 15 + PortfolioCardDelegate::kGap);
    if (grid != gridSize())
        setGridSize(grid);
    // Rounds up, so a partly filled row counts: 7 portfolios in 3 columns make 3 rows. The height
    // is then 3 * 292 - 12 = 864, without the gap below the last row; an empty model gives 0.
    const int rows = (m_model->rowCount() + m_columns - 1) / m_columns;
    setFixedHeight(std::max(0, rows * grid.height() - PortfolioCardDelegate::kGap));
}

void PortfolioGridView::setHoveredCard(std::optional<int> row)
{
    // Pointer moves within one card end here; otherwise each of them would restart the fade.
    if (row == m_hovered)
        return;
    // The old row has to be saved before it is overwritten. Going from row 2 to row 5 fades 2 out
    // while 5 fades in; a row still fading out from an earlier move drops to rest at once, as one
    // leaving row is remembered.
    m_leaving = m_hovered;
    m_hovered = row;
    // Starting an animation that is already running does nothing, so both are stopped first to
    // make them begin from their start values.
    m_hoverOut.stop();
    m_hoverIn.stop();
    if (m_leaving)
        m_hoverOut.start();
    if (m_hovered)
        m_hoverIn.start();
    viewport()->update();
    Q_EMIT hoveredCardChanged(m_hovered);
}

double PortfolioGridView::hoverAmount(int row) const
{
    if (m_hovered == row)
        return m_hoverIn.state() == QAbstractAnimation::Running ? m_hoverIn.currentValue().toDouble() : 1.0;
    // m_leaving keeps its row after the fade has ended, so the running state is what tells a
    // fading card from one at rest.
    if (m_leaving == row && m_hoverOut.state() == QAbstractAnimation::Running)
        return m_hoverOut.currentValue().toDouble();
    return 0.0;
}

bool PortfolioGridView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        trackPointer(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
        setHoveredCard(std::nullopt);
        break;
    default:
        break;
    }
    // The base class still gets every event, so tracking the pointer takes nothing away from the
    // view's own handling.
    return QListView::viewportEvent(event);
}

void PortfolioGridView::trackPointer(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    // A cell includes the gap on its right and below, so a valid index is not enough: in a cell
    // 312 wide the card ends after 300 pixels, and the pointer beyond that hovers nothing.
    const bool onCard = index.isValid() && PortfolioCardDelegate::layOut(visualRect(index)).card.contains(position);
    setHoveredCard(onCard ? std::optional<int>(index.row()) : std::nullopt);
}

QMenu* PortfolioGridView::makeMenu(int row)
{
    // A copy, because the menu stays open after this function returns and the model may be reset
    // meanwhile. The entries capture the portfolio and not its row, so they act on the card that
    // was clicked.
    const PortfolioEntity portfolio = m_model->portfolioAt(row);
    auto* menu = new core::CardMenu(this);
    menu->setObjectName(QStringLiteral("portfolioCardMenu"));
    // The menu is deleted once it closes, so a caller must not keep the returned pointer beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const CardAction action : cardActions(portfolio.status)) {
        QAction* entry = menu->addAction(cardActionLabel(action));
        switch (action) {
        case CardAction::Edit:
            connect(entry, &QAction::triggered, this, [this, portfolio] { Q_EMIT editRequested(portfolio); });
            break;
        case CardAction::Publish:
            connect(entry, &QAction::triggered, this, [this, portfolio] { Q_EMIT publishRequested(portfolio); });
            break;
        case CardAction::Share:
            connect(entry, &QAction::triggered, this, [this, portfolio] { Q_EMIT shareRequested(portfolio); });
            break;
        case CardAction::Delete:
            core::CardMenu::markDestructive(entry);
            // Choosing the entry only asks for the deletion; the card stays until the model
            // changes.
            connect(entry, &QAction::triggered, this, [this, portfolio] { Q_EMIT deleteRequested(portfolio); });
            break;
        }
    }
    return menu;
}

} // namespace kv::portfolio
