/*
 * Declares the HomeRepository that gets its answers from a shared remote datasource.
 */
#pragma once

#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/domain/repositories/home_repository.h"

#include <memory>

namespace kv::home {

class HomeRepositoryImpl : public HomeRepository {
public:
    explicit HomeRepositoryImpl(std::shared_ptr<HomeRemoteDatasource> datasource);

    QCoro::Task<core::Result<QList<ProjectEntity>>> getProjects(QString userId) override;
    QCoro::Task<core::Result<ProjectEntity>> createProject(QString userId, ProjectEntity project) override;
    QCoro::Task<core::Result<bool>> updateProject(QString userId, ProjectEntity project) override;

private:
    // Shared rather than owned alone, because a running getProjects keeps its own reference until
    // its answer is in.
    std::shared_ptr<HomeRemoteDatasource> m_datasource;
};

} // namespace kv::home
