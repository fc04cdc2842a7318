/*
 * Serves a flat list of projects to the card delegate and the view, with the name doubling as the
 * tooltip.
 */
#include "features/home/presentation/widgets/project_list_model.h"

#include "features/home/presentation/widgets/project_grid_rules.h"

namespace kv::home {

ProjectListModel::ProjectListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProjectListModel::setProjects(QList<ProjectEntity> projects)
{
    // The swap sits inside a reset, so attached views drop what they hold about the old rows.
    beginResetModel();
    m_projects = std::move(projects);
    endResetModel();
}

int ProjectListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a project, and projects have no child rows.
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_projects.size())
        return {};
    const ProjectEntity& project = m_projects.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return project.name();
    case ImageUrlRole:
        return project.imageUrl();
    case LastUpdatedRole:
        return lastUpdatedText(project);
    default:
        return {};
    }
}

} // namespace kv::home
