/*
 * Turns a project record into a value map, JSON text and a diagnostic line, and builds one back
 * from a map. fromMap takes its fields through requireText and requireDate, so a record is either
 * built whole or refused with an exception that names a field. toMap and toJson write the same
 * five keys, with both dates as ISO text, which is the kind of value requireDate demands.
 */
#include "core/models/project_model.h"

#include "kavisto/deployment_settings.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kv::core {

namespace {

// The map is scanned in order and the first entry with the key decides. An entry of another kind
// ends the scan, so it gives the same exception as a missing key.
const QString& requireText(const ValueMap& map, const char* key)
{
    for (const auto& [k, v] : map) {
        if (k.isString() && k.toString() == QLatin1String(key)) {
            if (!v.isString())
                break;
            return v.toString();
        }
    }
    throw std::invalid_argument(std::string("project field \"") + key + "\" must be text");
}

// A missing or non-text date already fails inside requireText; the exception here is for text that
// does not parse.
core::DateTime requireDate(const ValueMap& map, const char* key)
{
    const auto date = core::DateTime::parseIso(requireText(map, key));
    if (!date)
        throw std::invalid_argument(std::string("project field \"") + key + "\" is not an ISO-8601 date");
    return *date;
}

} // namespace

ProjectModel::ProjectModel(QString id, QString name, QString imageUrl, core::DateTime createdAt,
                           core::DateTime updatedAt)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_imageUrl(std::move(imageUrl))
    , m_createdAt(createdAt)
    , m_updatedAt(updatedAt)
{
}

ValueMap ProjectModel::toMap() const
{
    return {
        {Value("id"), Value(m_id)},
        {Value("name"), Value(m_name)},
        {Value("imageUrl"), Value(m_imageUrl)},
        {Value("createdAt"), Value(m_createdAt.toIsoString())},
        {Value("updatedAt"), Value(m_updatedAt.toIsoString())},
    };
}

ProjectModel ProjectModel::fromMap(const ValueMap& map)
{
    // C++ does not fix the order in which these arguments are evaluated, so when several fields
    // are bad, which one the exception names is not settled.
    return ProjectModel(requireText(map, "id"), requireText(map, "name"), requireText(map, "imageUrl"),
                        requireDate(map, "createdAt"), requireDate(map, "updatedAt"));
}

std::string ProjectModel::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = m_id.toStdString();
    json["name"] = m_name.toStdString();
    json["imageUrl"] = m_imageUrl.toStdString();
    json["createdAt"] = m_createdAt.toIsoString().toStdString();
    json["updatedAt"] = m_updatedAt.toIsoString().toStdString();
    return json.dump();
}

QString ProjectModel::toString() const
{
    // One arg call fills the five places in a single pass, so a project named "%3" is printed as
    // it stands.
    return QStringLiteral("ProjectModel(id: %1, name: %2, imageUrl: %3, createdAt: %4, updatedAt: %5)")
        .arg(m_id, m_name, m_imageUrl, m_createdAt.toString(), m_updatedAt.toString());
}

bool ProjectModel::operator==(const ProjectModel& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_imageUrl == other.m_imageUrl
        && m_createdAt == other.m_createdAt && m_updatedAt == other.m_updatedAt;
}

size_t qHash(const ProjectModel& project, size_t seed)
{
    // The hash must cover no field that operator== leaves out, or equal projects could hash
    // differently.
    return qHashMulti(seed, project.id(), project.name(), project.imageUrl(), project.createdAt(),
                      project.updatedAt());
}

QString defaultProjectImageUrl(int64_t millisecondsSinceEpoch)
{
    // The length is passed along, so the address needs no terminating zero. A time of
    // 1700000000000 ends the result in "/200/300?random=1700000000000".
    return QString::fromUtf8(kv::deployment::placeholderImageServiceUrl.data(),
                             qsizetype(kv::deployment::placeholderImageServiceUrl.size()))
        + QStringLiteral("/200/300?random=") + QString::number(millisecondsSinceEpoch);
}

} // namespace kv::core
