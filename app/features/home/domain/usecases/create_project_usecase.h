/*
 * Forwards one project creation to the repository and returns its task as it is.
 */
#pragma once

#include "features/home/domain/repositories/home_repository.h"

#include <memory>

namespace kv::home {

class CreateProjectUseCase {
public:
    explicit CreateProjectUseCase(std::shared_ptr<HomeRepository> repository) : m_repository(std::move(repository)) {}

    QCoro::Task<core::Result<ProjectEntity>> call(QString userId, ProjectEntity project) { return m_repository->createProject(std::move(userId), std::move(project)); }

private:
    // Both arguments are moved on, so callers that may repeat the call must pass copies.
    std::shared_ptr<HomeRepository> m_repository;
};

} // namespace kv::home
