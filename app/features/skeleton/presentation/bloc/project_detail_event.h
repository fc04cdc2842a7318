/*
 * Defines the requests that the project detail container accepts, as plain value types joined in
 * one variant. The container picks the handler by type, so a new event needs a place in the
 * variant and a handler registered in the container's constructor.
 */
#pragma once

#include "core/bloc/union.h"

#include <QString>

#include <variant>

namespace kv::skeleton {

struct InitializeProjectDetail {
    static constexpr const char* caseName = "initialize";
    QString projectId;
    bool operator==(const InitializeProjectDetail&) const = default;
    // Adds the id to the event's text form; the other events have no fields to describe.
    void describe(core::TextForm& f) const { f.field("projectId", projectId); }
};

struct SwitchToPhotoSelection {
    static constexpr const char* caseName = "switchToPhotoSelection";
    bool operator==(const SwitchToPhotoSelection&) const = default;
};

struct SwitchToDigitalAlbum {
    static constexpr const char* caseName = "switchToDigitalAlbum";
    bool operator==(const SwitchToDigitalAlbum&) const = default;
};

struct SwitchToDistribution {
    static constexpr const char* caseName = "switchToDistribution";
    bool operator==(const SwitchToDistribution&) const = default;
};

// Carries no project id: the container reloads the one from the last InitializeProjectDetail.
struct RefreshProjectDetail {
    static constexpr const char* caseName = "refresh";
    bool operator==(const RefreshProjectDetail&) const = default;
};

using ProjectDetailEvent = std::variant<InitializeProjectDetail, SwitchToPhotoSelection, SwitchToDigitalAlbum,
                                        SwitchToDistribution, RefreshProjectDetail>;

} // namespace kv::skeleton

// Stands outside kv::skeleton because a specialization must be declared in a namespace that
// encloses the original template.
template <>
inline constexpr const char* kv::core::unionName<kv::skeleton::ProjectDetailEvent> = "ProjectDetailEvent";
