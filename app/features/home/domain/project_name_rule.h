#pragma once

#include <QString>

#include <optional>

namespace kv::home {

// The refusal message for a project name, or none when it is fine. Lengths count UTF-16 units;
// nothing is trimmed here.
std::optional<QString> validateProjectName(const QString& name);

} // namespace kv::home
