/*
 * Keeps one table for the whole process, from feature to view builder, and makes a feature's view
 * from it or falls back to a placeholder with the feature's label. The table is read anew on each
 * build, so registering or clearing a builder affects later views and leaves those on screen
 * alone. It has no lock: use it from the thread that makes the widgets.
 */
#include "features/skeleton/presentation/widgets/project_feature_views.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <map>

namespace kv::skeleton {
namespace {

std::map<ProjectFeature, ProjectFeatureViewBuilder>& builders()
{
    // Made on the first call, so a builder can be registered even during another file's static
    // initialisation.
    static std::map<ProjectFeature, ProjectFeatureViewBuilder> table;
    return table;
}

QWidget* placeholder(ProjectFeature feature, QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("featurePlaceholder"));
    auto* title = new QLabel(ProjectFeatureViews::label(feature), view);
    title->setFont(core::getNormalTextStyle(16, QFont::DemiBold).font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::primaryText.name()));
    auto* line = new QLabel(QStringLiteral("This part of the project is not available in this version yet."), view);
    line->setFont(core::getNormalTextStyle(12).font);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::mutedText.name()));
    auto* layout = new QVBoxLayout(view);
    // This stretch and the one at the end share the spare height equally, which centres the two
    // lines vertically.
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(line, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

} // namespace

void ProjectFeatureViews::registerBuilder(ProjectFeature feature, ProjectFeatureViewBuilder builder)
{
    // Replaces a builder registered earlier for the same feature.
    builders()[feature] = std::move(builder);
}

void ProjectFeatureViews::clearBuilder(ProjectFeature feature)
{
    builders().erase(feature);
}

QWidget* ProjectFeatureViews::build(ProjectFeature feature, const home::ProjectEntity& project, QWidget* parent)
{
    const auto it = builders().find(feature);
    // An empty std::function can be registered too; calling it would throw, so it counts as no
    // builder.
    if (it != builders().end() && it->second)
        return it->second(project, parent);
    return placeholder(feature, parent);
}

QString ProjectFeatureViews::label(ProjectFeature feature)
{
    switch (feature) {
    case ProjectFeature::photoSelection:
        return QStringLiteral("Photo Selection");
    case ProjectFeature::digitalAlbum:
        return QStringLiteral("Digital Album");
    case ProjectFeature::distribution:
        return QStringLiteral("Distribution");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new feature has no label.
    return {};
}

} // namespace kv::skeleton
