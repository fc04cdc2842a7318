/*
 * Turns an access record into a value map, JSON text and a diagnostic line. The map and the JSON
 * share four keys and hold the date as integer milliseconds, whereas toString prints the date's
 * own text form.
 */
#include "core/models/user_access_model.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

namespace kv::core {

UserAccessModel::UserAccessModel(QString userId, QString projectId, QString role, core::DateTime createdAt)
    : m_userId(std::move(userId))
    , m_projectId(std::move(projectId))
    , m_role(std::move(role))
    , m_createdAt(createdAt)
{
}

ValueMap UserAccessModel::toMap() const
{
    return {
        {Value("userId"), Value(m_userId)},
        {Value("projectId"), Value(m_projectId)},
        {Value("role"), Value(m_role)},
        {Value("createdAt"), Value(m_createdAt.millisecondsSinceEpoch())},
    };
}

std::string UserAccessModel::toJson() const
{
    nlohmann::ordered_json json;
    json["userId"] = m_userId.toStdString();
    json["projectId"] = m_projectId.toStdString();
    json["role"] = m_role.toStdString();
    json["createdAt"] = m_createdAt.millisecondsSinceEpoch();
    return json.dump();
}

QString UserAccessModel::toString() const
{
    // The texts go into one arg call, so a "%2" inside a user id is not replaced by the project
    // id.
    return QStringLiteral("UserAccessModel(userId: %1, projectId: %2, role: %3, createdAt: %4)")
        .arg(m_userId, m_projectId, m_role, m_createdAt.toString());
}

size_t qHash(const UserAccessModel& access, size_t seed)
{
    // These are the fields the defaulted operator== compares, so equal records hash alike.
    return qHashMulti(seed, access.userId(), access.projectId(), access.role(), access.createdAt());
}

} // namespace kv::core
