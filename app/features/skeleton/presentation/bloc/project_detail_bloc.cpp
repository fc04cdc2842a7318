#include "features/skeleton/presentation/bloc/project_detail_bloc.h"

#include "core/utils/retry.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"

#include <QDebug>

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
    return {};
}

ProjectDetailBloc::ProjectDetailBloc(std::shared_ptr<auth::AuthenticationBloc> authentication,
                                     std::shared_ptr<home::GetProjectsUseCase> getProjects)
    : Bloc(ProjectDetailInitial{})
    , m_authentication(std::move(authentication))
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
    if (!loaded || emit.isDone())
        return;
    m_activeFeature = feature;
    emit(ProjectDetailLoaded{loaded->projectId, feature});
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToPhotoSelection(const SwitchToPhotoSelection&, Emitter& emit)
{
    switchTo(ProjectFeature::photoSelection, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToDigitalAlbum(const SwitchToDigitalAlbum&, Emitter& emit)
{
    switchTo(ProjectFeature::digitalAlbum, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onSwitchToDistribution(const SwitchToDistribution&, Emitter& emit)
{
    switchTo(ProjectFeature::distribution, emit);
    co_return;
}

QCoro::Task<void> ProjectDetailBloc::onInitialize(const InitializeProjectDetail& event, Emitter& emit)
{
    m_currentProjectId = event.projectId;
    auto loading = load(event.projectId, emit);
    co_await loading;
}

QCoro::Task<void> ProjectDetailBloc::onRefresh(const RefreshProjectDetail&, Emitter& emit)
{
    if (m_currentProjectId) {
        auto loading = load(*m_currentProjectId, emit);
        co_await loading;
    }
}

QCoro::Task<void> ProjectDetailBloc::load(QString projectId, Emitter& emit)
{
    const quint64 generation = ++m_loadGeneration;
    emit(ProjectDetailLoading{});
    try {
        const auto user = auth::signedInUser(m_authentication->state());
        if (!user) {
            emit(ProjectDetailError{QStringLiteral("User not authenticated")});
            co_return;
        }
        const auto useCase = m_getProjects;
        auto listing = useCase->call(user->id());
        const core::Result<QList<home::ProjectEntity>> result = co_await listing;
        // A newer load started meanwhile: its outcome is the one to show.
        if (emit.isDone() || generation != m_loadGeneration)
            co_return;
        if (result.isFailure()) {
            qWarning().noquote() << "Failed to load projects: " + result.failure()->message();
            emit(ProjectDetailError{result.failure()->message()});
            co_return;
        }
        const auto& projects = result.value();
        const bool found = std::any_of(projects.begin(), projects.end(),
                                       [&](const home::ProjectEntity& p) { return p.id() == projectId; });
        if (!found)
            throw std::runtime_error("Exception: Project not found");
        emit(ProjectDetailLoaded{projectId, m_activeFeature});
    } catch (...) {
        if (emit.isDone() || generation != m_loadGeneration)
            co_return;
        const QString error = core::describeError(std::current_exception());
        qWarning().noquote() << "Error initializing project detail: " + error;
        emit(ProjectDetailError{QStringLiteral("Failed to load project: ") + error});
    }
}

} // namespace kv::skeleton
