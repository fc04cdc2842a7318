/*
 * Tests a name's length step by step and answers with the message of the first rule broken.
 */
#include "features/home/domain/project_name_rule.h"

namespace kv::home {

std::optional<QString> validateProjectName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Project name is required");
    if (name.size() < 2)
        return QStringLiteral("Project name must be at least 2 characters");
    // Exactly 50 units still pass; 51 are refused.
    if (name.size() > 50)
        return QStringLiteral("Project name must be less than 50 characters");
    return std::nullopt;
}

} // namespace kv::home
