// The navigation shell's container: it holds nothing and never changes.
#pragma once

#include "core/bloc/bloc.h"

#include <variant>

namespace kv::skeleton {

struct SkeletonInitial {
    static constexpr const char* caseName = "initial";
    bool operator==(const SkeletonInitial&) const = default;
};

using SkeletonState = std::variant<SkeletonInitial>;
// The shell takes no events.
using SkeletonEvent = std::variant<std::monostate>;

class SkeletonBloc : public core::Bloc<SkeletonEvent, SkeletonState> {
    Q_OBJECT
public:
    SkeletonBloc() : Bloc(SkeletonInitial{}) {}
};

} // namespace kv::skeleton

template <>
inline constexpr const char* kv::core::unionName<kv::skeleton::SkeletonState> = "SkeletonState";
