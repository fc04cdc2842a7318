/*
 * Defines what the project detail page can be asked to show: nothing yet, loading, a loaded
 * project or an error. The states are values compared field by field, and exactly one of them is
 * held in the variant at a time.
 */
#pragma once

#include "core/bloc/union.h"

#include <QString>

#include <variant>

namespace kv::skeleton {

// The page uses the numeric values 0, 1 and 2 as indices into its toggle buttons, so they must
// stay consecutive from zero.
enum class ProjectFeature { photoSelection, digitalAlbum, distribution };

// "ProjectFeature.photoSelection" and so on.
QString projectFeatureText(ProjectFeature feature);

struct ProjectDetailInitial {
    static constexpr const char* caseName = "initial";
    bool operator==(const ProjectDetailInitial&) const = default;
};

struct ProjectDetailLoading {
    static constexpr const char* caseName = "loading";
    bool operator==(const ProjectDetailLoading&) const = default;
};

// Holds the id and not the project itself; two loaded states differ when just the feature differs,
// which makes a switch a new state.
struct ProjectDetailLoaded {
    static constexpr const char* caseName = "loaded";
    QString projectId;
    ProjectFeature activeFeature = ProjectFeature::photoSelection;
    bool operator==(const ProjectDetailLoaded&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("projectId", projectId).field("activeFeature", projectFeatureText(activeFeature));
    }
};

struct ProjectDetailError {
    static constexpr const char* caseName = "error";
    // Text meant for display: the page puts it on its error card unchanged.
    QString message;
    bool operator==(const ProjectDetailError&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

using ProjectDetailState =
    std::variant<ProjectDetailInitial, ProjectDetailLoading, ProjectDetailLoaded, ProjectDetailError>;

} // namespace kv::skeleton

template <>
inline constexpr const char* kv::core::unionName<kv::skeleton::ProjectDetailState> = "ProjectDetailState";
