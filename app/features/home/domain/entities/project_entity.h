// The project value passed between layers and to the project-detail route.
#pragma once

#include "core/models/project_model.h"

namespace kv::home {

class ProjectEntity : public core::ProjectModel {
public:
    using core::ProjectModel::ProjectModel;
    ProjectEntity() = default;
    explicit ProjectEntity(const core::ProjectModel& model) : core::ProjectModel(model) {}
};

} // namespace kv::home
