// The dashboard's grid of portfolio cards: one model/view list in wrapping flow, laid out at its
// full height (the page scrolls, not the grid). Cards are 15 wide to 14 high, 12 apart both ways.
#pragma once

#include "features/portfolio/presentation/widgets/dashboard_rules.h"
#include "features/portfolio/presentation/widgets/portfolio_list_model.h"

#include <QListView>
#include <QVariantAnimation>

#include <optional>

class QMenu;

namespace kv::portfolio {

class PortfolioCardDelegate;

class PortfolioGridView : public QListView {
    Q_OBJECT
public:
    explicit PortfolioGridView(QWidget* parent = nullptr);

    PortfolioListModel* portfolioModel() const { return m_model; }
    PortfolioCardDelegate* cardDelegate() const { return m_delegate; }
    void setColumnCount(int columns);
    int columnCount() const { return m_columns; }
    QSize cardSize() const;

    // The card under the pointer, by its position in the grid; it stays at that position when
    // the list changes.
    std::optional<int> hoveredCard() const { return m_hovered; }
    void setHoveredCard(std::optional<int> row);
    // How far the hover look of a card is shown (0 to 1; it takes 150 ms either way).
    double hoverAmount(int row) const;

    // The menu of the card in `row`, built by its status; shown by the card's menu button.
    QMenu* makeMenu(int row);

    QSize sizeHint() const override;

Q_SIGNALS:
    void editRequested(const kv::portfolio::PortfolioEntity& portfolio);
    void publishRequested(const kv::portfolio::PortfolioEntity& portfolio);
    void shareRequested(const kv::portfolio::PortfolioEntity& portfolio);
    void deleteRequested(const kv::portfolio::PortfolioEntity& portfolio);
    void hoveredCardChanged(std::optional<int> row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateGrid();
    void trackPointer(const QPoint& position);

    PortfolioListModel* m_model;
    PortfolioCardDelegate* m_delegate;
    int m_columns = 1;
    std::optional<int> m_hovered;
    std::optional<int> m_leaving;
    QVariantAnimation m_hoverIn;
    QVariantAnimation m_hoverOut;
};

} // namespace kv::portfolio
