/*
 * Filters and orders projects by passing their names to the shared card grid rules, and builds the
 * update line shown on a card.
 */
#include "features/home/presentation/widgets/project_grid_rules.h"

namespace kv::home {

QList<ProjectEntity> visibleProjects(const QList<ProjectEntity>& projects, const QString& searchText, SortOrder order)
{
    return core::filteredByName(projects, searchText, order, [](const ProjectEntity& p) { return p.name(); });
}

QString lastUpdatedText(const ProjectEntity& project)
{
    return QStringLiteral("Last updated on ") + project.updatedAt().toString();
}

} // namespace kv::home
