#include "features/photo_selection/data/models/remote_object_model.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "core/models/text_form.h"

#include <QHashFunctions>

namespace kv::photo_selection {
namespace {

constexpr const char* kRecord = "remote node";

} // namespace

RemoteObjectModel::RemoteObjectModel(QString id, QString name, QString type, std::optional<QString> url,
    core::DateTime createdAt, QString status, std::optional<RemoteObjectList> children)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_type(std::move(type))
    , m_url(std::move(url))
    , m_createdAt(createdAt)
    , m_status(std::move(status))
    , m_children(std::move(children))
{
}

bool RemoteObjectModel::isPickedStatus(const QString& status)
{
    return status.compare(kStatusPicked, Qt::CaseInsensitive) == 0;
}

ValueMap RemoteObjectModel::toMap() const
{
    Value children;
    if (m_children) {
        ValueList maps;
        maps.reserve(size_t(m_children->size()));
        for (const RemoteObjectEntity& child : *m_children)
            maps.emplace_back(child.toMap());
        children = Value(std::move(maps));
    }
    return {
        {Value("id"), Value(m_id)},
        {Value("name"), Value(m_name)},
        {Value("type"), Value(m_type)},
        {Value("url"), m_url ? Value(*m_url) : Value()},
        {Value("createdAt"), Value(m_createdAt.millisecondsSinceEpoch())},
        {Value("status"), Value(m_status)},
        {Value("children"), std::move(children)},
    };
}

std::string RemoteObjectModel::toJson() const
{
    return core::toJsonText(toMap());
}

RemoteObjectModel RemoteObjectModel::fromMap(const ValueMap& map)
{
    using namespace core::map_reading;
    std::optional<RemoteObjectList> children;
    if (const ValueList* stored = optionalMapList(map, kRecord, "children")) {
        children.emplace();
        children->reserve(qsizetype(stored->size()));
        for (const Value& child : *stored)
            children->append(RemoteObjectEntity(fromMap(child.toMap())));
    }
    return RemoteObjectModel(requireText(map, kRecord, "id"), requireText(map, kRecord, "name"),
        requireText(map, kRecord, "type"), optionalText(map, kRecord, "url"),
        core::DateTime::fromMillisecondsSinceEpoch(requireInteger(map, kRecord, "createdAt")),
        requireText(map, kRecord, "status"), std::move(children));
}

RemoteObjectEntity RemoteObjectModel::toEntity() const
{
    // The lists copy on write, so the entity's tree changes independently of this one.
    return RemoteObjectEntity(*this);
}

RemoteObjectModel RemoteObjectModel::copyWith(std::optional<RemoteObjectList> children) const
{
    RemoteObjectModel copy(*this);
    copy.m_children = std::move(children);
    return copy;
}

QString RemoteObjectModel::toString() const
{
    return describe(QStringLiteral("RemoteObjectModel"));
}

QString RemoteObjectModel::describe(const QString& className) const
{
    return QStringLiteral("%1(id: %2, name: %3, type: %4, url: %5, createdAt: %6, status: %7, children: %8)")
        .arg(className, m_id, m_name, m_type, m_url.value_or(QStringLiteral("null")), m_createdAt.toString(), m_status,
            core::text_form::list(m_children));
}

bool RemoteObjectModel::operator==(const RemoteObjectModel& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_type == other.m_type && m_url == other.m_url
        && m_createdAt == other.m_createdAt && m_status == other.m_status && m_children == other.m_children;
}

size_t qHash(const RemoteObjectModel& node, size_t seed)
{
    seed = qHashMulti(seed, node.id(), node.name(), node.type(), node.url().has_value(), node.url().value_or(QString()),
        node.createdAt(), node.status(), node.children().has_value());
    if (node.children())
        seed = qHashRange(node.children()->cbegin(), node.children()->cend(), seed);
    return seed;
}

} // namespace kv::photo_selection
