// How the home page picks and lays out the visible projects.
#pragma once

#include "core/widgets/card_grid_rules.h"
#include "features/home/domain/entities/project_entity.h"

#include <QList>
#include <QString>

namespace kv::home {

using core::SortOrder;

// The projects whose name matches the search text, in `order` (core::filteredByName).
QList<ProjectEntity> visibleProjects(const QList<ProjectEntity>& projects, const QString& searchText, SortOrder order);

// "Last updated on " and the update time in its text form.
QString lastUpdatedText(const ProjectEntity& project);

} // namespace kv::home
