// The grant of one project to one user, as stored in "user-access/<userId>_<projectId>".
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <string>

namespace kv::core {

class UserAccessModel {
public:
    UserAccessModel() = default;
    UserAccessModel(QString userId, QString projectId, QString role, core::DateTime createdAt);

    const QString& userId() const { return m_userId; }
    const QString& projectId() const { return m_projectId; }
    const QString& role() const { return m_role; }
    const core::DateTime& createdAt() const { return m_createdAt; }

    // The name of the record's document.
    QString documentId() const { return m_userId + QLatin1Char('_') + m_projectId; }

    // Keys "userId", "projectId", "role", "createdAt" (integer milliseconds since the epoch).
    ValueMap toMap() const;
    std::string toJson() const;
    QString toString() const;

    bool operator==(const UserAccessModel&) const = default;

private:
    QString m_userId;
    QString m_projectId;
    QString m_role;
    core::DateTime m_createdAt;
};

size_t qHash(const UserAccessModel& access, size_t seed = 0);

} // namespace kv::core
