/*
 * Implements an uploaded node as a handle on shared fields, with conversion to and from maps,
 * JSON, equality and a hash. Copying a node copies only the pointer; the first non-const access to
 * d on a shared node gives it its own Fields, while const methods leave them shared. Detaching a
 * folder copies its fields but not its children's, which both copies go on sharing. Map
 * conversion, equality and hashing recurse through the child list.
 */
#include "features/photo_selection/data/models/remote_object_model.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "core/models/text_form.h"

#include <QHashFunctions>

namespace kv::photo_selection {
namespace {

constexpr const char* kRecord = "remote node";

} // namespace

// Allocates the fields at once, because the accessors dereference d without a null check.
RemoteObjectModel::RemoteObjectModel()
    : d(new Fields)
{
}

// The leading {} initialises the QSharedData base, which comes first in the aggregate. The rest
// must follow the order of Fields: id, name and type are all QString, so a swap there would still
// compile.
RemoteObjectModel::RemoteObjectModel(QString id, QString name, QString type, std::optional<QString> url,
    core::DateTime createdAt, QString status, std::optional<RemoteObjectList> children)
    : d(new Fields{{}, std::move(id), std::move(name), std::move(type), std::move(url), createdAt, std::move(status),
          std::move(children)})
{
}

bool RemoteObjectModel::isPickedStatus(const QString& status)
{
    // The whole text has to match apart from case: "c" is a pick, while "NS" or an empty status is
    // not.
    return status.compare(kStatusPicked, Qt::CaseInsensitive) == 0;
}

ValueMap RemoteObjectModel::toMap() const
{
    Value children;
    if (d->children) {
        ValueList maps;
        maps.reserve(size_t(d->children->size()));
        for (const RemoteObjectEntity& child : *d->children)
            maps.emplace_back(child.toMap());
        children = Value(std::move(maps));
    }
    return {
        {Value("id"), Value(d->id)},
        {Value("name"), Value(d->name)},
        {Value("type"), Value(d->type)},
        {Value("url"), d->url ? Value(*d->url) : Value()},
        {Value("createdAt"), Value(d->createdAt.millisecondsSinceEpoch())},
        {Value("status"), Value(d->status)},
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
    // The copy still shares its fields with this node here. The non-const access detaches it
    // first, so the new list lands in the copy alone, and isSameNodeAs no longer holds between the
    // two.
    copy.d->children = std::move(children);
    return copy;
}

QString RemoteObjectModel::toString() const
{
    return describe(QStringLiteral("RemoteObjectModel"));
}

QString RemoteObjectModel::describe(const QString& className) const
{
    return QStringLiteral("%1(id: %2, name: %3, type: %4, url: %5, createdAt: %6, status: %7, children: %8)")
        .arg(className, d->id, d->name, d->type, d->url.value_or(QStringLiteral("null")), d->createdAt.toString(),
            d->status, core::text_form::list(d->children));
}

bool RemoteObjectModel::operator==(const RemoteObjectModel& other) const
{
    // Copies that still share their fields are equal without walking the subtree, which also cuts
    // short the comparison of large child lists whose nodes are mostly shared.
    if (d == other.d)
        return true;
    return d->id == other.d->id && d->name == other.d->name && d->type == other.d->type && d->url == other.d->url
        && d->createdAt == other.d->createdAt && d->status == other.d->status && d->children == other.d->children;
}

size_t qHash(const RemoteObjectModel& node, size_t seed)
{
    // A missing URL is hashed as an empty text, so the has_value flag is what tells it from a URL
    // that is present but empty; the flag for the children does the same for an empty list.
    seed = qHashMulti(seed, node.id(), node.name(), node.type(), node.url().has_value(), node.url().value_or(QString()),
        node.createdAt(), node.status(), node.children().has_value());
    if (node.children())
        seed = qHashRange(node.children()->cbegin(), node.children()->cend(), seed);
    return seed;
}

} // namespace kv::photo_selection
