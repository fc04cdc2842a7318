// The page of "/portfolio/dashboard": the signed-in user's portfolios as cards, searched and
// sorted by name, with the way to create, edit, publish, share and delete them. It shows the
// portfolio container's states and keeps only its search text, sort order and hovered card.
#pragma once

#include "core/widgets/card_grid_rules.h"
#include "features/portfolio/presentation/bloc/portfolio_management_state.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kv::portfolio {

class PortfolioGridView;

class PortfolioDashboardPage : public QWidget {
    Q_OBJECT
public:
    explicit PortfolioDashboardPage(QWidget* parent = nullptr);

    enum class View { Spinner, Loaded, Error };
    View currentView() const;
    bool showsEmptyPanel() const;

    QLineEdit* searchField() const { return m_search; }
    QPushButton* sortButton() const { return m_sort; }
    PortfolioGridView* grid() const { return m_grid; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* pageContent() const { return m_content; }
    core::SortOrder sortOrder() const { return m_order; }
    QString errorMessage() const;

    void editPortfolio(const PortfolioEntity& portfolio);
    void publishPortfolio(const PortfolioEntity& portfolio);
    void copyPortfolioUrl(const PortfolioEntity& portfolio);
    void confirmDeletion(const PortfolioEntity& portfolio);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildLoadedPage();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildToolRow(QWidget* parent);
    QWidget* buildEmptyPanel(QWidget* parent);
    QWidget* buildErrorView();
    void render(const PortfolioManagementState& state);
    void react(const PortfolioManagementState& state);
    void refreshVisible();
    void updateSortButton();
    void updateGeometry();
    void loadPortfolios();

    QStackedLayout* m_views;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_sort = nullptr;
    PortfolioGridView* m_grid = nullptr;
    QWidget* m_emptyPanel = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorMessage = nullptr;

    PortfolioList m_portfolios;
    QString m_query;
    core::SortOrder m_order = core::SortOrder::AToZ;
};

} // namespace kv::portfolio
