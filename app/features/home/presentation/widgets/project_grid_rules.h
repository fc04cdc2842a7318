// How the home page picks and lays out the visible projects.
#pragma once

#include "features/home/domain/entities/project_entity.h"

#include <QList>
#include <QString>

namespace kv::home {

enum class SortOrder { AToZ, ZToA };

// The window's width divided by 300, rounded down, held between 1 and 4.
int projectGridColumns(int windowWidth);

// The projects whose lower-cased name contains the lower-cased search text, sorted by
// lower-cased name in code-unit order. Lower-casing follows the Unicode rules.
QList<ProjectEntity> visibleProjects(const QList<ProjectEntity>& projects, const QString& searchText, SortOrder order);

// "Last updated on " and the update time in its text form.
QString lastUpdatedText(const ProjectEntity& project);

} // namespace kv::home
