// What the projects container publishes. Lists are implicitly shared and never changed once
// handed out.
#pragma once

#include "core/bloc/union.h"
#include "features/home/domain/entities/project_entity.h"

#include <QList>
#include <QString>

#include <variant>

namespace kv::home {

using ProjectList = QList<ProjectEntity>;

// The state the bloc is constructed with. It has no list, so the home page shows the spinner for
// it.
struct ProjectInitial {
    static constexpr const char* caseName = "initial";
    bool operator==(const ProjectInitial&) const = default;
};

// Published before the user is looked up, so it also precedes a move to the login route.
struct LoadingProjects {
    static constexpr const char* caseName = "loadingProjects";
    bool operator==(const LoadingProjects&) const = default;
};

// Follows a passed name check. The new-project dialog takes its busy signal from this state.
struct CreatingProject {
    static constexpr const char* caseName = "creatingProject";
    bool operator==(const CreatingProject&) const = default;
};

// Has no list, so the home page covers the cards with the spinner until the outcome arrives.
struct UpdatingProject {
    static constexpr const char* caseName = "updatingProject";
    bool operator==(const UpdatingProject&) const = default;
};

// The answer to a load; an empty list is a success too and leads to the empty panel.
struct ProjectsLoaded {
    static constexpr const char* caseName = "projectsLoaded";
    // projectsOf finds lists by this member name. Renaming it in a state would still compile
    // there, but the state would then count as having no list.
    ProjectList projects;
    bool operator==(const ProjectsLoaded&) const = default;
    void describe(core::TextForm& f) const { f.field("projects", projects); }
};

// The project is the one the repository answered with, and it is already the last entry of
// projects.
struct ProjectCreated {
    static constexpr const char* caseName = "projectCreated";
    ProjectEntity project;
    ProjectList projects;
    bool operator==(const ProjectCreated&) const = default;
    void describe(core::TextForm& f) const { f.field("project", project).field("projects", projects); }
};

// The project is the one sent with the event, since the repository answers an update only with
// true or false.
struct ProjectUpdated {
    static constexpr const char* caseName = "projectUpdated";
    ProjectEntity project;
    ProjectList projects;
    bool operator==(const ProjectUpdated&) const = default;
    void describe(core::TextForm& f) const { f.field("project", project).field("projects", projects); }
};

// The one failure without a list, which is why the home page shows its error view instead of the
// cards.
struct LoadProjectsFailed {
    static constexpr const char* caseName = "loadProjectsFailed";
    QString message;
    bool operator==(const LoadProjectsFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

// Carries the list unchanged, so the page can leave the spinner that CreatingProject brought up
// and show the cards again.
struct CreateProjectFailed {
    static constexpr const char* caseName = "createProjectFailed";
    QString message;
    ProjectList projects;
    bool operator==(const CreateProjectFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("projects", projects); }
};

// Stands for a request that failed, an answer of false and an index outside the list; in each case
// the list is unchanged.
struct UpdateProjectFailed {
    static constexpr const char* caseName = "updateProjectFailed";
    QString message;
    ProjectList projects;
    bool operator==(const UpdateProjectFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message).field("projects", projects); }
};

// Published in place of a busy state, before any request is made. The field tells which input was
// refused, and the message is the one from validateProjectName.
struct ProjectValidationError {
    static constexpr const char* caseName = "validationError";
    QString field;
    QString message;
    ProjectList projects;
    bool operator==(const ProjectValidationError&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("field", field).field("message", message).field("projects", projects);
    }
};

using ProjectState = std::variant<ProjectInitial, LoadingProjects, CreatingProject, UpdatingProject, ProjectsLoaded,
                                  ProjectCreated, ProjectUpdated, LoadProjectsFailed, CreateProjectFailed,
                                  UpdateProjectFailed, ProjectValidationError>;

// The project list a state carries; none for the busy, initial and load-failure states.
const ProjectList* projectsOf(const ProjectState& state);

} // namespace kv::home

// As a specialization of a kv::core template, this has to stand outside kv::home.
template <>
inline constexpr const char* kv::core::unionName<kv::home::ProjectState> = "ProjectState";
