// The page of "/project-detail": a header, the active feature's view of the project and the
// toggle bar between the three features.
#pragma once

#include "features/home/domain/entities/project_entity.h"
#include "features/skeleton/presentation/bloc/project_detail_state.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace kv::skeleton {

class ProjectDetailSkeletonPage : public QWidget {
    Q_OBJECT
public:
    explicit ProjectDetailSkeletonPage(home::ProjectEntity project, QWidget* parent = nullptr);

    const home::ProjectEntity& project() const { return m_project; }

    enum class View { Progress, Error, Feature };
    View currentView() const;
    // The feature view on screen, or null.
    QWidget* featureView() const { return m_featureView; }
    std::optional<ProjectFeature> shownFeature() const { return m_shownFeature; }
    QWidget* toggleBar() const { return m_toggleBar; }
    QPushButton* toggleButton(ProjectFeature feature) const;
    QString errorMessage() const;

private:
    QWidget* buildHeader();
    QWidget* buildErrorCard();
    QWidget* buildToggleBar();
    void render(const ProjectDetailState& state);
    void showFeature(ProjectFeature feature);
    void styleToggle(ProjectFeature active);

    home::ProjectEntity m_project;
    QStackedLayout* m_content = nullptr;
    QWidget* m_featureHost = nullptr;
    QPointer<QWidget> m_featureView;
    std::optional<ProjectFeature> m_shownFeature;
    QWidget* m_toggleBar = nullptr;
    QPushButton* m_toggles[3] = {};
    QLabel* m_errorMessage = nullptr;
};

} // namespace kv::skeleton
