// The views of a project's features, as the project-detail page shows them. Each feature
// registers its view's builder when it exists; until then the page shows a placeholder.
//
// The distribution builder makes a distribution container of its own for the view it builds
// (from the registry's DistributionRepository, through a core::ProviderScope on that view), so
// the container is made anew each time the view is built and closed when the view goes.
#pragma once

#include "features/home/domain/entities/project_entity.h"
#include "features/skeleton/presentation/bloc/project_detail_state.h"

#include <QWidget>

#include <functional>

namespace kv::skeleton {

using ProjectFeatureViewBuilder = std::function<QWidget*(const home::ProjectEntity& project, QWidget* parent)>;

class ProjectFeatureViews {
public:
    static void registerBuilder(ProjectFeature feature, ProjectFeatureViewBuilder builder);
    static void clearBuilder(ProjectFeature feature);
    // The feature's view of the project, or a placeholder when the feature has no view yet.
    static QWidget* build(ProjectFeature feature, const home::ProjectEntity& project, QWidget* parent);
    // The label of the feature's toggle button: "Photo Selection", "Digital Album", "Distribution".
    static QString label(ProjectFeature feature);
};

} // namespace kv::skeleton
