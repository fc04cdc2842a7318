// One client project, as stored in the "projects" collection.
#pragma once

#include "core/utils/date_time.h"
#include "kavisto/channels/value.h"

#include <QString>

namespace kv::core {

class ProjectModel {
public:
    ProjectModel() = default;
    ProjectModel(QString id, QString name, QString imageUrl, core::DateTime createdAt, core::DateTime updatedAt);

    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    // Empty when the project has no picture of its own.
    const QString& imageUrl() const { return m_imageUrl; }
    const core::DateTime& createdAt() const { return m_createdAt; }
    const core::DateTime& updatedAt() const { return m_updatedAt; }

    // Keys "id", "name", "imageUrl", "createdAt", "updatedAt"; dates as local ISO text.
    ValueMap toMap() const;
    // Throws std::invalid_argument when a field is missing, not text, or not a date.
    static ProjectModel fromMap(const ValueMap& map);
    std::string toJson() const;
    QString toString() const;

    bool operator==(const ProjectModel& other) const;

private:
    QString m_id;
    QString m_name;
    QString m_imageUrl;
    core::DateTime m_createdAt;
    core::DateTime m_updatedAt;
};

size_t qHash(const ProjectModel& project, size_t seed = 0);

// The default picture of a new project: the random-picture service with a fresh seed.
QString defaultProjectImageUrl(int64_t millisecondsSinceEpoch);

} // namespace kv::core
