/*
 * Loads the signed-in user's projects to confirm that the opened one is among them, then publishes
 * it with the feature to show. Initialize and refresh both run load(), which emits a loading state
 * and then a loaded or an error state, unless a newer load has taken over. The switch events go
 * through switchTo(), which works only on a loaded project. The chosen feature is kept outside the
 * state, so it survives loading and errors.
 */
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"

#include <algorithm>
#include <stdexcept>

namespace kv::skeleton {

QString projectFeatureText(ProjectFeature feature)
{
    switch (feature) {
    case ProjectFeature::photoSelection:
        return QStringLiteral("ProjectFeature.photoSelection");
    case ProjectFeature::digitalAlbum:
        return QStringLiteral("ProjectFeature.digitalAlbum");
    case ProjectFeature::distribution:
        return QStringLiteral("ProjectFeature.distribution");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new feature is left out of the switch.
    return {};
}

ProjectDetailBloc::ProjectDetailBloc(std::shared_ptr<const core::SignedInUserService> signedInUser,
                                     std::shared_ptr<home::GetProjectsUseCase> getProjects)
    : Bloc(ProjectDetailInitial{})
    , m_signedInUser(std::move(signedInUser))
    , m_getProjects(std::move(getProjects))
{
    on(&ProjectDetailBloc::onInitialize);
    on(&ProjectDetailBloc::onRefresh);
    on(&ProjectDetailBloc::onSwitchToPhotoSelection);
    on(&ProjectDetailBloc::onSwitchToDigitalAlbum);
    on(&ProjectDetailBloc::onSwitchToDistribution);
}

void ProjectDetailBloc::switchTo(ProjectFeature feature, Emitter& emit)
{
    const auto* loaded = std::get_if<ProjectDetailLoaded>(&state());
    // Outside the loaded state there is no project to show a feature of, so the request is dropped
    // and m_activeFeature stays as it was.
    if (!loaded || emit.isDone())
        return;
    m_activeFeature = feature;
    // The new state copies the project id before the emit replaces the state that loaded points
    // into.
    emit(ProjectDetailLoaded{loaded->projectId, feature});
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToPhotoSelection(SwitchToPhotoSelection, Emitter& emit)
{
    switchTo(ProjectFeature::photoSelection, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToDigitalAlbum(SwitchToDigitalAlbum, Emitter& emit)
{
    switchTo(ProjectFeature::digitalAlbum, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToDistribution(SwitchToDistribution, Emitter& emit)
{
    switchTo(ProjectFeature::distribution, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onInitialize(InitializeProjectDetail event, Emitter& emit)
{
    // Stored before the load starts, so a refresh can try the same project again after a failure.
    m_currentProjectId = event.projectId;
    co_await load(event.projectId, emit);
}

QCoro::Task<void> ProjectDetailBloc::onRefresh(RefreshProjectDetail, Emitter& emit)
{
    // A refresh before any project has been opened does nothing.
    if (m_currentProjectId)
        co_await load(*m_currentProjectId, emit);
}

QCoro::Task<void> ProjectDetailBloc::load(QString projectId, Emitter& emit)
{
    // A newer load that starts meanwhile makes this one stale: its outcome is the one to show.
    const core::AsyncGuard guard(this, m_loads.advanced());
    emit(ProjectDetailLoading{});
    try {
        const std::optional<QString> userId = m_signedInUser->userId();
        if (!userId) {
            // The message is emitted as it stands, without the prefix that the catch block adds.
            emit(ProjectDetailError{QStringLiteral("User not authenticated")});
            co_return;
        }
        const core::Result<QList<home::ProjectEntity>> result = co_await m_getProjects->call(*userId);
        // Another load may have begun during the wait; emitting now would put this project's
        // outcome over the newer one.
        if (!guard.stillCurrent())
            co_return;
        if (result.isFailure()) {
            qCWarning(lcProjects).noquote() << "Failed to load projects: " + result.failure()->message();
            emit(ProjectDetailError{result.failure()->message()});
            co_return;
        }
        const auto& projects = result.value();
        const bool found = std::any_of(projects.begin(), projects.end(),
                                       [&](const home::ProjectEntity& p) { return p.id() == projectId; });
        // Caught below, so a missing project ends in an error state like other exceptions raised
        // here.
        if (!found)
            throw std::runtime_error("Exception: Project not found");
        // Uses the remembered feature: if distribution was chosen in one project, the next one
        // opens on distribution too.
        emit(ProjectDetailLoaded{projectId, m_activeFeature});
    } catch (...) {
        // An exception can also arrive after a newer load has started; it is then dropped without
        // a log entry or an error state.
        if (!guard.stillCurrent())
            co_return;
        const QString error = core::errorText(std::current_exception());
        qCWarning(lcProjects).noquote() << "Error initializing project detail: " + error;
        emit(ProjectDetailError{QStringLiteral("Failed to load project: ") + error});
    }
}

} // namespace kv::skeleton
