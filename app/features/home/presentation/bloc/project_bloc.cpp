/*
 * Turns project events into states by way of the use cases. Creating and updating first check the
 * name, then publish a busy state, look up the signed-in user and await the use case through the
 * timeout and retry helper; loading does the same without the check. The outcome goes out as a
 * success or failure state. m_projects is the list shared by the handlers: it changes only after a
 * successful answer, and the create and update outcomes carry it so that a view can go on showing
 * it.
 */
#include "features/home/presentation/bloc/project_bloc.h"

#include "core/errors/error_text.h"
#include "core/errors/failure_report.h"
#include "core/logging/log_categories.h"
#include "core/router/router.h"
#include "core/services/local_storage_service.h"
#include "core/widgets/snack_bar.h"
#include "features/home/domain/project_name_rule.h"

#include <exception>

namespace kv::home {
namespace {

// Goes into ProjectValidationError::field, which the home page puts before the message, as in
// "name: Project name is required".
const QString kNameField = QStringLiteral("name");

} // namespace

ProjectBloc::ProjectBloc(std::shared_ptr<CreateProjectUseCase> createProject,
                         std::shared_ptr<GetProjectsUseCase> getProjects,
                         std::shared_ptr<UpdateProjectUseCase> updateProject,
                         std::shared_ptr<const core::SignedInUserService> signedInUser, core::RetryPolicy retryPolicy)
    : Bloc(ProjectInitial{})
    , m_createProject(std::move(createProject))
    , m_getProjects(std::move(getProjects))
    , m_updateProject(std::move(updateProject))
    , m_signedInUser(std::move(signedInUser))
    , m_retryPolicy(retryPolicy)
{
    on(&ProjectBloc::onLoad);
    on(&ProjectBloc::onRefresh);
    on(&ProjectBloc::onCreate);
    on(&ProjectBloc::onUpdate);
}

QCoro::Task<void> ProjectBloc::onLoad(LoadProjects, Emitter& emit)
{
    emit(LoadingProjects{});
    const std::optional<QString> userId = m_signedInUser->userId();
    if (!userId) {
        core::AppRouter::go(QStringLiteral("/login"));
        co_return;
    }
    try {
        // The lambda owns its copies of the use case pointer and the id and passes the id on
        // without moving it, so a further attempt starts from the same values.
        const core::Result<ProjectList> result = co_await core::executeWithTimeoutAndRetry<core::Result<ProjectList>>(
            [useCase = m_getProjects, id = *userId] { return useCase->call(id); }, QStringLiteral("Load projects"),
            m_retryPolicy);
        // The emitter may have finished while the request was awaited; the answer is then dropped
        // and m_projects stays as it was.
        if (emit.isDone())
            co_return;
        if (result.isFailure()) {
            core::handleError(result.failure(), QStringLiteral("Load projects"));
            // This state carries no list, but m_projects still holds the last one loaded.
            emit(LoadProjectsFailed{result.failure()->message()});
            co_return;
        }
        // Stored before the state goes out, so projects() already agrees with it when listeners
        // run.
        m_projects = result.value();
        emit(ProjectsLoaded{m_projects});
    } catch (...) {
        qCWarning(lcProjects).noquote() << "Load projects operation failed: " + core::errorText(std::current_exception());
        emit(LoadProjectsFailed{QStringLiteral("Failed to load projects. Please try again.")});
    }
}

QCoro::Task<void> ProjectBloc::onRefresh(RefreshProjects event, Emitter& emit)
{
    // Refreshing has no loading logic of its own: it queues a LoadProjects with the same view
    // context, and onLoad does the work.
    if (!emit.isDone())
        add(LoadProjects{event.context});
    co_return;
}

QCoro::Task<void> ProjectBloc::onCreate(AddProject event, Emitter& emit)
{
    // Checked before the busy state, so a refused name sends no request and the view keeps the
    // list it has.
    if (const auto refusal = validateProjectName(event.project.name())) {
        emit(ProjectValidationError{kNameField, *refusal, m_projects});
        co_return;
    }
    emit(CreatingProject{});
    const std::optional<QString> userId = m_signedInUser->userId();
    if (!userId) {
        core::AppRouter::go(QStringLiteral("/login"));
        co_return;
    }
    try {
        const core::Result<ProjectEntity> result = co_await core::executeWithTimeoutAndRetry<core::Result<ProjectEntity>>(
            [useCase = m_createProject, id = *userId, project = event.project] { return useCase->call(id, project); },
            QStringLiteral("Create project"), m_retryPolicy);
        if (emit.isDone())
            co_return;
        if (result.isFailure()) {
            core::handleError(result.failure(), QStringLiteral("Create project"));
            emit(CreateProjectFailed{result.failure()->message(), m_projects});
            co_return;
        }
        // The stored project, not event.project, is used from here on, because its id may differ
        // from the one sent. The folder, the list entry and the detail route must all have the
        // stored id.
        const ProjectEntity created = result.value();
        // The project exists from here on: a folder problem is logged, never reported as a
        // failed creation, or trying again would make a second project.
        try {
            // This has its own retry, apart from the one around the creation, so a failing folder
            // step repeats only itself and does not send the project again.
            co_await core::executeWithTimeoutAndRetry<bool>(
                [id = created.id()] { return core::LocalStorageService::createProjectFolderStructure(id); },
                QStringLiteral("Create project folder structure"), m_retryPolicy);
        } catch (...) {
            qCWarning(lcProjects).noquote() << "Project folder of " + created.id()
                                        + " could not be made: " + core::errorText(std::current_exception());
        }
        // The folder step suspended the handler a second time, so the emitter has to be asked
        // again.
        if (emit.isDone())
            co_return;
        // Read after both waits, so a list loaded in the meantime is the one extended. Appending
        // to a copy detaches it and leaves lists already published in states untouched.
        ProjectList projects = m_projects;
        projects.append(created);
        m_projects = projects;
        emit(ProjectCreated{created, m_projects});
        // The view may have gone while the requests ran; the message and the move to the detail
        // page need it still mounted.
        if (event.context.isMounted()) {
            core::showSuccessSnackBar(event.context.widget,
                                      QStringLiteral("Project \"%1\" created successfully!").arg(created.name()));
            core::AppRouter::go(QStringLiteral("/project-detail"), created);
        }
    } catch (...) {
        if (emit.isDone())
            co_return;
        qCWarning(lcProjects).noquote() << "Create project operation failed: " + core::errorText(std::current_exception());
        emit(CreateProjectFailed{QStringLiteral("Failed to create project. Please try again."), m_projects});
    }
}

QCoro::Task<void> ProjectBloc::onUpdate(UpdateProject event, Emitter& emit)
{
    if (const auto refusal = validateProjectName(event.project.name())) {
        emit(ProjectValidationError{kNameField, *refusal, m_projects});
        co_return;
    }
    // Valid positions run from 0 to size - 1. With three projects, 3 is refused, and so is the -1
    // that a failed indexOf gives; with an empty list every index is refused.
    if (event.index < 0 || event.index >= m_projects.size()) {
        emit(UpdateProjectFailed{QStringLiteral("Invalid project index"), m_projects});
        co_return;
    }
    emit(UpdatingProject{});
    const std::optional<QString> userId = m_signedInUser->userId();
    if (!userId) {
        core::AppRouter::go(QStringLiteral("/login"));
        co_return;
    }
    try {
        const core::Result<bool> result = co_await core::executeWithTimeoutAndRetry<core::Result<bool>>(
            [useCase = m_updateProject, id = *userId, project = event.project] { return useCase->call(id, project); },
            QStringLiteral("Update project"), m_retryPolicy);
        if (emit.isDone())
            co_return;
        if (result.isFailure()) {
            core::handleError(result.failure(), QStringLiteral("Update project"));
            emit(UpdateProjectFailed{result.failure()->message(), m_projects});
            co_return;
        }
        // A successful Result can still hold false, which is reported as a failure and leaves the
        // list alone.
        if (!result.value()) {
            emit(UpdateProjectFailed{QStringLiteral("Failed to update project"), m_projects});
            co_return;
        }
        // The list may have been reloaded meanwhile: replace the project by its id, not by the
        // position it had when the rename was asked for.
        ProjectList projects = m_projects;
        // If the id is no longer in the list, nothing is replaced, yet the update is still
        // reported.
        for (ProjectEntity& project : projects) {
            if (project.id() == event.project.id())
                project = event.project;
        }
        m_projects = projects;
        emit(ProjectUpdated{event.project, m_projects});
        qCInfo(lcProjects).noquote() << "Project updated: " + event.project.name();
    } catch (...) {
        if (emit.isDone())
            co_return;
        qCWarning(lcProjects).noquote() << "Update project operation failed: " + core::errorText(std::current_exception());
        emit(UpdateProjectFailed{QStringLiteral("Failed to update project. Please try again."), m_projects});
    }
}

const ProjectList* projectsOf(const ProjectState& state)
{
    // The requires test is settled at compile time for each alternative, so a new state with a
    // projects member is picked up without a change here. The pointer leads into the given state
    // and is valid only as long as that state holds the same alternative.
    return std::visit(
        [](const auto& s) -> const ProjectList* {
            if constexpr (requires { s.projects; })
                return &s.projects;
            else
                return nullptr;
        },
        state);
}

} // namespace kv::home
