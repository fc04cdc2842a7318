/*
 * Forwards the request for a user's projects to the repository and returns its task unchanged.
 */
#pragma once

#include "features/home/domain/repositories/home_repository.h"

#include <memory>

namespace kv::home {

class GetProjectsUseCase {
public:
    explicit GetProjectsUseCase(std::shared_ptr<HomeRepository> repository) : m_repository(std::move(repository)) {}

    QCoro::Task<core::Result<QList<ProjectEntity>>> call(QString userId) { return m_repository->getProjects(std::move(userId)); }

private:
    // Held through the interface, so this class needs no knowledge of the datasource.
    std::shared_ptr<HomeRepository> m_repository;
};

} // namespace kv::home
