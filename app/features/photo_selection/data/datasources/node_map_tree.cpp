#include "features/photo_selection/data/datasources/node_map_tree.h"

#include "core/cloud/value_fields.h"
#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QSet>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kv::photo_selection::node_maps {
namespace {

const QString kChildren = QStringLiteral("children");
const QString kStatus = QStringLiteral("status");
// What a merge copies from an incoming node, in this order.
const QString kMergedFields[]
    = {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("url"), QStringLiteral("createdAt"), kStatus};

// The node's entries when they are a list.
const ValueList* entriesOf(const Value& node)
{
    const Value* children = node.find(kChildren);
    return children && children->isList() ? &children->toList() : nullptr;
}

Value withEntries(const Value& node, ValueList entries)
{
    ValueMap copy = node.toMap();
    cloud::setField(copy, kChildren, Value(std::move(entries)));
    return Value(std::move(copy));
}

void requireMaps(const ValueList& level)
{
    for (const Value& node : level) {
        if (!node.isMap())
            throw std::invalid_argument("a stored tree holds an element that is not a map");
    }
}

// The positions leading to the first node with this id, depth first.
bool findPath(const ValueList& level, const QString& id, std::vector<size_t>& path)
{
    for (size_t i = 0; i < level.size(); ++i) {
        path.push_back(i);
        if (level[i].isMap() && idText(level[i]) == id)
            return true;
        if (const ValueList* entries = entriesOf(level[i]); entries && findPath(*entries, id, path))
            return true;
        path.pop_back();
    }
    return false;
}

// Appends the items to the entries of the node at the end of the path, copying the nodes on the way.
Value appendAlong(const Value& node, const std::vector<size_t>& path, size_t depth, const ValueList& items)
{
    const ValueList* stored = entriesOf(node);
    ValueList entries = stored ? *stored : ValueList();
    if (depth == path.size())
        entries.insert(entries.end(), items.begin(), items.end());
    else
        entries[path[depth]] = appendAlong(entries[path[depth]], path, depth + 1, items);
    return withEntries(node, std::move(entries));
}

void mergeInto(const ValueList& incoming, ValueList& level);

Value mergedNode(const Value& stored, const ValueMap& incoming)
{
    ValueMap node = stored.toMap();
    const Value* storedStatus = stored.find(kStatus);
    const bool picked
        = storedStatus && storedStatus->isString() && RemoteObjectModel::isPickedStatus(storedStatus->toString());
    const Value in(incoming);
    for (const QString& key : kMergedFields) {
        const Value* value = in.find(key);
        if (!value || value->isNull() || (key == kStatus && picked))
            continue;
        cloud::setField(node, key, *value);
    }
    const Value* incomingEntries = in.find(kChildren);
    if (incomingEntries && incomingEntries->isList()) {
        const ValueList* storedEntries = entriesOf(stored);
        ValueList entries = storedEntries ? *storedEntries : ValueList();
        mergeInto(incomingEntries->toList(), entries);
        cloud::setField(node, kChildren, Value(std::move(entries)));
    }
    return Value(std::move(node));
}

// Whether two values are the very same: maps and lists by identity, so a check costs nothing.
bool sameValue(const Value& a, const Value& b)
{
    return a.storage() == b.storage();
}

// Answers whether anything was removed.
bool removeFrom(ValueList& level, const QSet<QString>& ids)
{
    requireMaps(level);
    const size_t before = level.size();
    std::erase_if(level, [&ids](const Value& node) { return ids.contains(idText(node)); });
    bool changed = level.size() != before;
    for (Value& node : level) {
        const Value* type = node.find(QStringLiteral("type"));
        const ValueList* entries = entriesOf(node);
        if (!entries || !type || !type->isString() || type->toString() != LocalObjectModel::kFolderType)
            continue;
        ValueList below = *entries;
        if (removeFrom(below, ids)) {
            node = withEntries(node, std::move(below));
            changed = true;
        }
    }
    return changed;
}

// The node without the removed ids below it, or none when it goes itself.
std::optional<Value> prunedNode(const Value& node, const QSet<QString>& ids)
{
    if (!node.isMap())
        return node;
    if (ids.contains(idText(node)))
        return std::nullopt;
    const ValueList* entries = entriesOf(node);
    if (!entries || entries->empty())
        return node;
    ValueList kept;
    bool changed = false;
    for (const Value& child : *entries) {
        std::optional<Value> pruned = child.isNull() ? std::nullopt : prunedNode(child, ids);
        changed = changed || !pruned || !sameValue(*pruned, child);
        if (pruned)
            kept.push_back(std::move(*pruned));
    }
    if (kept.empty())
        return std::nullopt;
    return changed ? withEntries(node, std::move(kept)) : node;
}

// The ids a merge looks for: those of the incoming nodes. A shoot's folder holds thousands of
// entries and a batch dozens of files, so only these are indexed.
QSet<QString> idsOf(const ValueList& nodes)
{
    QSet<QString> ids;
    ids.reserve(qsizetype(nodes.size()));
    for (const Value& node : nodes)
        ids.insert(idText(node));
    return ids;
}

// Wanted ids held at any depth below a node, each taken for `position` unless an earlier node of
// the level holds it too: a merge goes to the first node in order whose entries hold the id.
void noteIdsBelow(const Value& node, size_t position, const QSet<QString>& wanted, QHash<QString, size_t>& below)
{
    const ValueList* entries = entriesOf(node);
    if (!entries)
        return;
    for (const Value& child : *entries) {
        if (child.isMap()) {
            const QString id = idText(child);
            if (wanted.contains(id)) {
                const auto found = below.find(id);
                if (found == below.end())
                    below.insert(id, position);
                else if (*found > position)
                    *found = position;
            }
        }
        noteIdsBelow(child, position, wanted, below);
    }
}

QHash<QString, size_t> idsBelow(const ValueList& level, const QSet<QString>& wanted)
{
    QHash<QString, size_t> below;
    for (size_t i = 0; i < level.size(); ++i)
        noteIdsBelow(level[i], i, wanted, below);
    return below;
}

// Merges the incoming nodes into a level in order, each as mergeNodeIntoList says, with the
// level walked once for the incoming ids.
void mergeInto(const ValueList& incoming, ValueList& level)
{
    requireMaps(incoming);
    requireMaps(level);
    const QSet<QString> wanted = idsOf(incoming);
    QHash<QString, size_t> here; // the first position of each wanted id at this level
    for (size_t i = 0; i < level.size(); ++i) {
        if (QString id = idText(level[i]); wanted.contains(id) && !here.contains(id))
            here.insert(std::move(id), i);
    }
    std::optional<QHash<QString, size_t>> below; // made at the first id not found at this level
    std::map<size_t, ValueList> deeper;
    for (const Value& node : incoming) {
        const QString key = idText(node);
        size_t position = 0;
        if (const auto found = here.constFind(key); found != here.cend()) {
            position = *found;
            level[position] = mergedNode(level[position], node.toMap());
        } else {
            if (!below)
                below = idsBelow(level, wanted);
            if (const auto held = below->constFind(key); held != below->cend()) {
                position = *held;
                deeper[position].push_back(node);
            } else {
                position = level.size();
                here.insert(key, position);
                level.push_back(node);
            }
        }
        // What the node brings below is found there by the nodes after it.
        if (below)
            noteIdsBelow(node, position, wanted, *below);
    }
    for (auto& [position, nodes] : deeper) {
        ValueList entries = *entriesOf(level[position]);
        mergeInto(nodes, entries);
        level[position] = withEntries(level[position], std::move(entries));
    }
}

} // namespace

QString idText(const Value& node)
{
    const Value* id = node.find(QStringLiteral("id"));
    if (id && id->isString())
        return id->toString();
    if (id && id->isInt())
        return QString::number(id->toInt());
    return {};
}

ValueList topLevel(const cloud::Fields& document, const QString& field)
{
    std::optional<ValueList> level = cloud::fieldList(document, field);
    if (!level)
        return {};
    requireMaps(*level);
    return std::move(*level);
}

void requireMapsThroughout(const ValueList& level)
{
    requireMaps(level);
    for (const Value& node : level) {
        if (const ValueList* entries = entriesOf(node))
            requireMapsThroughout(*entries);
    }
}

void insertIntoFolder(ValueList& tree, const ValueList& items, const QString& parentId)
{
    std::vector<size_t> path;
    if (!findPath(tree, parentId, path)) {
        tree.insert(tree.end(), items.begin(), items.end());
        return;
    }
    tree[path[0]] = appendAlong(tree[path[0]], path, 1, items);
}

void mergeNodeIntoList(const ValueMap& incoming, ValueList& level)
{
    mergeInto(ValueList{Value(incoming)}, level);
}

void removeObjects(ValueList& level, const QSet<QString>& ids)
{
    removeFrom(level, ids);
}

void pruneNodes(ValueList& level, const QSet<QString>& ids)
{
    ValueList kept;
    kept.reserve(level.size());
    for (const Value& node : level) {
        if (std::optional<Value> pruned = prunedNode(node, ids))
            kept.push_back(std::move(*pruned));
    }
    level = std::move(kept);
}

} // namespace kv::photo_selection::node_maps
