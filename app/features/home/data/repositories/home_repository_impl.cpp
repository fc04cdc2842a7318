#include "features/home/data/repositories/home_repository_impl.h"

namespace kv::home {

HomeRepositoryImpl::HomeRepositoryImpl(std::shared_ptr<HomeRemoteDatasource> datasource)
    : m_datasource(std::move(datasource))
{
}

QCoro::Task<core::Result<QList<ProjectEntity>>> HomeRepositoryImpl::getProjects(QString userId)
{
    const auto datasource = m_datasource;
    auto listing = datasource->getProjects(std::move(userId));
    const core::Result<QList<ProjectModel>> result = co_await listing;
    co_return result.map([](const QList<ProjectModel>& models) {
        QList<ProjectEntity> entities;
        entities.reserve(models.size());
        for (const ProjectModel& model : models)
            entities.append(ProjectEntity(model));
        return entities;
    });
}

QCoro::Task<core::Result<ProjectEntity>> HomeRepositoryImpl::createProject(QString userId, ProjectEntity project)
{
    const auto datasource = m_datasource;
    auto creating = datasource->createProject(std::move(userId), std::move(project));
    co_return co_await creating;
}

QCoro::Task<core::Result<bool>> HomeRepositoryImpl::updateProject(QString userId, ProjectEntity project)
{
    const auto datasource = m_datasource;
    auto updating = datasource->updateProject(std::move(userId), ProjectModel(project));
    co_return co_await updating;
}

} // namespace kv::home
