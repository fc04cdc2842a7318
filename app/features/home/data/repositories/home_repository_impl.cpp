/*
 * Answers project calls through the remote datasource and converts between its models and the
 * entities of the home feature. Reading turns the list over model by model inside Result::map;
 * creating and updating hand the datasource's own task straight back.
 */
#include "features/home/data/repositories/home_repository_impl.h"

namespace kv::home {

HomeRepositoryImpl::HomeRepositoryImpl(std::shared_ptr<HomeRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

QCoro::Task<core::Result<QList<ProjectEntity>>> HomeRepositoryImpl::getProjects(QString userId)
{
    // The local pointer lives in the coroutine frame, so the datasource outlasts the co_await even
    // if this repository is destroyed meanwhile.
    const auto datasource = m_datasource;
    const core::Result<QList<core::ProjectModel>> result = co_await datasource->getProjects(std::move(userId));
    co_return result.map([](const QList<core::ProjectModel>& models) {
        QList<ProjectEntity> entities;
        entities.reserve(models.size());
        for (const core::ProjectModel& model : models)
            entities.append(ProjectEntity(model));
        return entities;
    });
}

QCoro::Task<core::Result<ProjectEntity>> HomeRepositoryImpl::createProject(QString userId, ProjectEntity project)
{
    return m_datasource->createProject(std::move(userId), std::move(project));
}

QCoro::Task<core::Result<bool>> HomeRepositoryImpl::updateProject(QString userId, ProjectEntity project)
{
    // ProjectEntity adds no fields to its base, so this conversion loses nothing.
    return m_datasource->updateProject(std::move(userId), core::ProjectModel(project));
}

} // namespace kv::home
