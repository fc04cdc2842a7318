// The signed-in user's client projects: loading, creating (with the local folder) and renaming.
#pragma once

#include "core/bloc/bloc.h"
#include "core/services/signed_in_user_service.h"
#include "core/utils/retry.h"
#include "features/home/domain/usecases/create_project_usecase.h"
#include "features/home/domain/usecases/get_projects_usecase.h"
#include "features/home/domain/usecases/update_project_usecase.h"
#include "features/home/presentation/bloc/project_event.h"
#include "features/home/presentation/bloc/project_state.h"

#include <memory>

namespace kv::home {

// Holds the project list between states, so that handlers can go on from it and views can look up
// positions in it.
class ProjectBloc : public core::Bloc<ProjectEvent, ProjectState> {
    Q_OBJECT
public:
    // The projects are always those of the user `signedInUser` names.
    ProjectBloc(std::shared_ptr<CreateProjectUseCase> createProject, std::shared_ptr<GetProjectsUseCase> getProjects,
                std::shared_ptr<UpdateProjectUseCase> updateProject,
                std::shared_ptr<const core::SignedInUserService> signedInUser, core::RetryPolicy retryPolicy = {});

    // A reference to the live list, which later loads, creations and updates replace; copy it to
    // keep a fixed one.
    const ProjectList& projects() const { return m_projects; }

private:
    // Handlers take the event by value, because they are coroutines: the frame then owns it after
    // the first suspension.
    QCoro::Task<void> onLoad(LoadProjects event, Emitter& emit);
    QCoro::Task<void> onRefresh(RefreshProjects event, Emitter& emit);
    QCoro::Task<void> onCreate(AddProject event, Emitter& emit);
    QCoro::Task<void> onUpdate(UpdateProject event, Emitter& emit);

    std::shared_ptr<CreateProjectUseCase> m_createProject;
    std::shared_ptr<GetProjectsUseCase> m_getProjects;
    std::shared_ptr<UpdateProjectUseCase> m_updateProject;
    std::shared_ptr<const core::SignedInUserService> m_signedInUser;
    // One policy for every awaited operation, the local folder step included.
    core::RetryPolicy m_retryPolicy;
    // A failed operation leaves this untouched, so it can be older than the stored projects.
    ProjectList m_projects;
};

} // namespace kv::home
