// The signed-in user's client projects: loading, creating (with the local folder) and renaming.
#pragma once

#include "core/bloc/bloc.h"
#include "core/utils/retry.h"
#include "features/home/domain/usecases/create_project_usecase.h"
#include "features/home/domain/usecases/get_projects_usecase.h"
#include "features/home/domain/usecases/update_project_usecase.h"
#include "features/home/presentation/bloc/project_event.h"
#include "features/home/presentation/bloc/project_state.h"

#include <memory>
#include <optional>

namespace kv::home {

class ProjectBloc : public core::Bloc<ProjectEvent, ProjectState> {
    Q_OBJECT
public:
    ProjectBloc(std::shared_ptr<CreateProjectUseCase> createProject, std::shared_ptr<GetProjectsUseCase> getProjects,
                std::shared_ptr<UpdateProjectUseCase> updateProject, core::RetryPolicy retryPolicy = {});

    const ProjectList& projects() const { return m_projects; }

    // The signed-in user's id as the accounts container reached from `context` knows it.
    static std::optional<QString> currentUserId(const core::ViewContext& context);

private:
    QCoro::Task<void> onLoad(const LoadProjects& event, Emitter& emit);
    QCoro::Task<void> onRefresh(const RefreshProjects& event, Emitter& emit);
    QCoro::Task<void> onCreate(const AddProject& event, Emitter& emit);
    QCoro::Task<void> onUpdate(const UpdateProject& event, Emitter& emit);

    std::shared_ptr<CreateProjectUseCase> m_createProject;
    std::shared_ptr<GetProjectsUseCase> m_getProjects;
    std::shared_ptr<UpdateProjectUseCase> m_updateProject;
    core::RetryPolicy m_retryPolicy;
    ProjectList m_projects;
};

} // namespace kv::home
