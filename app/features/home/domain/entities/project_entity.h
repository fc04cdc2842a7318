// The project value passed between layers and to the project-detail route.
#pragma once

#include "features/home/data/models/project_model.h"

namespace kv::home {

class ProjectEntity : public ProjectModel {
public:
    using ProjectModel::ProjectModel;
    ProjectEntity() = default;
    explicit ProjectEntity(const ProjectModel& model) : ProjectModel(model) {}
};

} // namespace kv::home
