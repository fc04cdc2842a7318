// The grid of project cards: one model/view list in wrapping flow, so thousands of projects
// scroll smoothly. Cards are three times as wide as high, 12 pixels apart both ways.
#pragma once

#include "features/home/presentation/widgets/project_list_model.h"

#include <QListView>

namespace kv::home {

class ProjectCardDelegate;

class ProjectGridView : public QListView {
    Q_OBJECT
public:
    explicit ProjectGridView(QWidget* parent = nullptr);

    ProjectListModel* projectModel() const { return m_model; }
    void setColumnCount(int columns);
    int columnCount() const { return m_columns; }
    // The card size for the current width and column count.
    QSize cardSize() const;

Q_SIGNALS:
    void openRequested(const ProjectEntity& project);
    void renameRequested(const ProjectEntity& project);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateGrid();
    void showMenu(const QModelIndex& index, const QPoint& globalPosition);

    ProjectListModel* m_model;
    ProjectCardDelegate* m_delegate;
    int m_columns = 1;
};

} // namespace kv::home
