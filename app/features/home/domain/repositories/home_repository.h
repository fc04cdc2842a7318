#pragma once

#include "core/errors/result.h"
#include "features/home/domain/entities/project_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kv::home {

class HomeRepository {
public:
    virtual ~HomeRepository() = default;

    virtual QCoro::Task<core::Result<QList<ProjectEntity>>> getProjects(QString userId) = 0;
    // Answers the project as stored (its id may have moved on to a free one).
    virtual QCoro::Task<core::Result<ProjectEntity>> createProject(QString userId, ProjectEntity project) = 0;
    virtual QCoro::Task<core::Result<bool>> updateProject(QString userId, ProjectEntity project) = 0;
};

} // namespace kv::home
