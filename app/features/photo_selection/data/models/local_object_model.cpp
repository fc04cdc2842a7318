/*
 * Converts a raw node with its whole subtree to a map, JSON and a hash, compares it, and reads it
 * back from a map. These operations recurse through the child list, whose elements inherit the
 * same methods, so one call on a top node covers the nodes below it. An absent list and an empty
 * one are different states, and the map, equality and hash keep them apart. A key or number kind
 * changed in toMap has to change in fromMap too, or written nodes no longer load.
 */
#include "features/photo_selection/data/models/local_object_model.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "core/models/text_form.h"

#include <QHashFunctions>

namespace kv::photo_selection {
namespace {

constexpr const char* kRecord = "raw node";

} // namespace

LocalObjectModel::LocalObjectModel(QString id, QString name, double size, QString type,
    std::optional<LocalObjectList> children, QString localFilePath, core::DateTime createdAt, core::DateTime updatedAt)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_size(size)
    , m_type(std::move(type))
    , m_children(std::move(children))
    , m_localFilePath(std::move(localFilePath))
    , m_createdAt(createdAt)
    , m_updatedAt(updatedAt)
{
}

ValueMap LocalObjectModel::toMap() const
{
    // Stays null for a node without a list, so "no list" is written as null and an empty folder's
    // list as an empty list.
    Value children;
    if (m_children) {
        ValueList maps;
        maps.reserve(size_t(m_children->size()));
        for (const LocalObjectEntity& child : *m_children)
            maps.emplace_back(child.toMap());
        children = Value(std::move(maps));
    }
    return {
        {Value("id"), Value(m_id)},
        {Value("name"), Value(m_name)},
        {Value("size"), Value(m_size)},
        {Value("type"), Value(m_type)},
        {Value("children"), std::move(children)},
        {Value("localFilePath"), Value(m_localFilePath)},
        {Value("createdAt"), Value(m_createdAt.millisecondsSinceEpoch())},
        {Value("updatedAt"), Value(m_updatedAt.millisecondsSinceEpoch())},
    };
}

std::string LocalObjectModel::toJson() const
{
    return core::toJsonText(toMap());
}

LocalObjectModel LocalObjectModel::fromMap(const ValueMap& map)
{
    using namespace core::map_reading;
    std::optional<LocalObjectList> children;
    if (const ValueList* stored = optionalMapList(map, kRecord, "children")) {
        // Engaged even when the stored list is empty, so an empty folder does not come back as a
        // node without entries.
        children.emplace();
        children->reserve(qsizetype(stored->size()));
        // Children are read before this node's own fields, so when both are faulty the child's
        // error is thrown first. Either way no partial tree is returned.
        for (const Value& child : *stored)
            children->append(LocalObjectEntity(fromMap(child.toMap())));
    }
    return LocalObjectModel(requireText(map, kRecord, "id"), requireText(map, kRecord, "name"),
        requireReal(map, kRecord, "size"), requireText(map, kRecord, "type"), std::move(children),
        requireText(map, kRecord, "localFilePath"),
        core::DateTime::fromMillisecondsSinceEpoch(requireInteger(map, kRecord, "createdAt")),
        core::DateTime::fromMillisecondsSinceEpoch(requireInteger(map, kRecord, "updatedAt")));
}

LocalObjectEntity LocalObjectModel::toEntity() const
{
    // The lists copy on write, so the entity's tree changes independently of this one.
    return LocalObjectEntity(*this);
}

QString LocalObjectModel::toString() const
{
    return describe(QStringLiteral("LocalObjectModel"));
}

QString LocalObjectModel::describe(const QString& className) const
{
    // All the texts go in through one arg call, so a file name that itself contains "%3" is
    // printed as it stands; chained calls would substitute into it.
    return QStringLiteral("%1(id: %2, name: %3, size: %4, type: %5, children: %6, localFilePath: %7, "
                          "createdAt: %8, updatedAt: %9)")
        .arg(className, m_id, m_name, core::text_form::real(m_size), m_type, core::text_form::list(m_children), m_localFilePath,
            m_createdAt.toString(), m_updatedAt.toString());
}

bool LocalObjectModel::operator==(const LocalObjectModel& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_size == other.m_size && m_type == other.m_type
        && m_children == other.m_children && m_localFilePath == other.m_localFilePath
        && m_createdAt == other.m_createdAt && m_updatedAt == other.m_updatedAt;
}

size_t qHash(const LocalObjectModel& node, size_t seed)
{
    // Whether a list exists is hashed as a value of its own: an empty range leaves the seed
    // unchanged, so without it a node with no list and one with an empty list would always collide
    // though they compare unequal.
    seed = qHashMulti(seed, node.id(), node.name(), node.size(), node.type(), node.localFilePath(), node.createdAt(),
        node.updatedAt(), node.children().has_value());
    if (node.children())
        seed = qHashRange(node.children()->cbegin(), node.children()->cend(), seed);
    return seed;
}

} // namespace kv::photo_selection
