// What the project views ask of the projects container.
#pragma once

#include "core/bloc/union.h"
#include "core/bloc/view_context.h"
#include "features/home/domain/entities/project_entity.h"

#include <variant>

namespace kv::home {

// Sent by the page when it is built, and by the bloc itself to carry out a RefreshProjects.
struct LoadProjects {
    // A fixed text that does not follow the type's name, so renaming the struct leaves it as it
    // is.
    static constexpr const char* caseName = "getProjects";
    core::ViewContext context;
    bool operator==(const LoadProjects&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context); }
};

// Carries a complete project, id included, but the project that comes back may have another id.
struct AddProject {
    static constexpr const char* caseName = "createProject";
    core::ViewContext context;
    ProjectEntity project;
    bool operator==(const AddProject&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context).field("project", project); }
};

// The project here is the full new version; it replaces the list entry with the same id.
struct UpdateProject {
    static constexpr const char* caseName = "updateProject";
    core::ViewContext context;
    ProjectEntity project;
    // The project's position in the container's list when the rename was asked for.
    int index = 0;
    bool operator==(const UpdateProject&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("context", context).field("project", project).field("index", index);
    }
};

// The retry button's event, which ends in a LoadProjects with the same context.
struct RefreshProjects {
    static constexpr const char* caseName = "refreshProjects";
    core::ViewContext context;
    bool operator==(const RefreshProjects&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context); }
};

using ProjectEvent = std::variant<LoadProjects, AddProject, UpdateProject, RefreshProjects>;

} // namespace kv::home

// Stands outside kv::home because a template of kv::core can only be specialized from a namespace
// that encloses it.
template <>
inline constexpr const char* kv::core::unionName<kv::home::ProjectEvent> = "ProjectEvent";
