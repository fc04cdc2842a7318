#include "features/home/presentation/widgets/project_grid_rules.h"

#include <algorithm>

namespace kv::home {

int projectGridColumns(int windowWidth)
{
    return std::clamp(windowWidth / 300, 1, 4);
}

QList<ProjectEntity> visibleProjects(const QList<ProjectEntity>& projects, const QString& searchText, SortOrder order)
{
    struct Keyed {
        QString key;
        const ProjectEntity* project;
    };
    const QString needle = searchText.toLower();
    std::vector<Keyed> keyed;
    keyed.reserve(projects.size());
    for (const ProjectEntity& project : projects) {
        QString key = project.name().toLower();
        if (key.contains(needle))
            keyed.push_back({std::move(key), &project});
    }
    // QString's operator< compares UTF-16 code units.
    std::stable_sort(keyed.begin(), keyed.end(), [order](const Keyed& a, const Keyed& b) {
        return order == SortOrder::AToZ ? a.key < b.key : b.key < a.key;
    });
    QList<ProjectEntity> result;
    result.reserve(qsizetype(keyed.size()));
    for (const Keyed& entry : keyed)
        result.append(*entry.project);
    return result;
}

QString lastUpdatedText(const ProjectEntity& project)
{
    return QStringLiteral("Last updated on ") + project.updatedAt().toString();
}

} // namespace kv::home
