// Checks that an opened project belongs to the signed-in user, and remembers which of the
// project's features is shown. One container for the whole run, so the chosen feature carries
// over from one project to the next.
#pragma once

#include "core/bloc/bloc.h"
#include "core/services/signed_in_user_service.h"
#include "features/home/domain/usecases/get_projects_usecase.h"
#include "features/skeleton/presentation/bloc/project_detail_event.h"
#include "features/skeleton/presentation/bloc/project_detail_state.h"

#include <memory>
#include <optional>

namespace kv::skeleton {

class ProjectDetailBloc : public core::Bloc<ProjectDetailEvent, ProjectDetailState> {
    Q_OBJECT
public:
    ProjectDetailBloc(std::shared_ptr<const core::SignedInUserService> signedInUser,
                      std::shared_ptr<home::GetProjectsUseCase> getProjects);

    ProjectFeature activeFeature() const { return m_activeFeature; }
    const std::optional<QString>& currentProjectId() const { return m_currentProjectId; }

private:
    QCoro::Task<void> onInitialize(InitializeProjectDetail event, Emitter& emit);
    QCoro::Task<void> onRefresh(RefreshProjectDetail event, Emitter& emit);
    QCoro::Task<void> onSwitchToPhotoSelection(SwitchToPhotoSelection event, Emitter& emit);
    QCoro::Task<void> onSwitchToDigitalAlbum(SwitchToDigitalAlbum event, Emitter& emit);
    QCoro::Task<void> onSwitchToDistribution(SwitchToDistribution event, Emitter& emit);
    QCoro::Task<void> load(QString projectId, Emitter& emit);
    void switchTo(ProjectFeature feature, Emitter& emit);

    std::shared_ptr<const core::SignedInUserService> m_signedInUser;
    std::shared_ptr<home::GetProjectsUseCase> m_getProjects;
    std::optional<QString> m_currentProjectId;
    ProjectFeature m_activeFeature = ProjectFeature::photoSelection;
    // Only the latest load may publish its outcome.
    core::Generation m_loads;
};

} // namespace kv::skeleton
