// The page of "/home": the signed-in user's projects as cards, with search, sort, creation,
// renaming, the user box and the way to the portfolios.
#pragma once

#include "features/home/presentation/bloc/project_state.h"
#include "features/home/presentation/widgets/project_grid_rules.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace kv::home {

class ProjectGridView;
class UserBox;

class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);

    // The spinner fills the page; the list and the error view stand under the header.
    enum class View { Spinner, List, Error };
    View currentView() const;
    bool showsEmptyPanel() const;

    QLineEdit* searchField() const { return m_search; }
    QPushButton* sortButton() const { return m_sort; }
    ProjectGridView* grid() const { return m_grid; }
    UserBox* userBox() const { return m_userBox; }
    SortOrder sortOrder() const { return m_order; }
    QString errorMessage() const;

    void openProject(const ProjectEntity& project);
    void renameProject(const ProjectEntity& project);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildBody();
    QWidget* buildHeader();
    QWidget* buildEmptyPanel();
    QWidget* buildErrorView();
    void render(const ProjectState& state);
    void react(const ProjectState& state);
    void refreshVisible();
    void updateSortButton();
    void updateColumns();

    QStackedLayout* m_views;
    QStackedWidget* m_content = nullptr;
    QWidget* m_errorView = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_sort = nullptr;
    ProjectGridView* m_grid = nullptr;
    UserBox* m_userBox = nullptr;
    QLabel* m_errorMessage = nullptr;
    QWidget* m_emptyPanel = nullptr;

    ProjectList m_projects;
    QString m_searchText;
    SortOrder m_order = SortOrder::AToZ;
};

} // namespace kv::home
