/*
 * Changes a document's map in place, either by merging a nested map into it or by setting single
 * fields at dotted paths. Both ways build a changed child map for each nested level and then store
 * it back in its parent. A bad field name throws when its entry is reached, with earlier entries
 * already applied, so the target must be discarded after an error.
 */
#include "field_ops.h"

#include "document_paths.h"
#include "store_error.h"

#include "kavisto/channels/cloud_types.h"

#include <QHash>

#include <algorithm>

namespace kv::document_store {

namespace {

bool isDelete(const Value& v) { return cloud_wire::isExtension(v, cloud_wire::kDeleteField); }

const QString& keyText(const Value& key)
{
    if (!key.isString() || key.toString().isEmpty())
        throwInvalid(QStringLiteral("Field names must be non-empty texts"));
    return key.toString();
}

// Finds keys of one map level; indexes wide maps so a merge stays linear.
class KeyIndex {
public:
    explicit KeyIndex(const ValueMap& map)
        : m_map(map)
    {
        // Up to 16 entries the index stays empty and find() scans the map. Positions are stored
        // rather than iterators, so they survive the map growing, but not an erase.
        if (map.size() > 16)
            for (qsizetype i = 0; i < qsizetype(map.size()); ++i)
                if (map[size_t(i)].first.isString())
                    m_index.insert(map[size_t(i)].first.toString(), i);
    }
    qsizetype find(const QString& key) const
    {
        if (!m_index.isEmpty())
            return m_index.value(key, -1);
        for (size_t i = 0; i < m_map.size(); ++i)
            if (m_map[i].first.isString() && m_map[i].first.toString() == key)
                return qsizetype(i);
        return -1;
    }
    // While the index is empty this must do nothing, because find() scans and sees the appended
    // entry anyway. Inserting here would make find() trust an index that knows only this one key.
    void added(const QString& key, qsizetype at)
    {
        if (!m_index.isEmpty())
            m_index.insert(key, at);
    }

private:
    const ValueMap& m_map;
    QHash<QString, qsizetype> m_index;
};

void eraseAt(ValueMap& map, qsizetype at) { map.erase(map.begin() + at); }

} // namespace

void mergeFields(ValueMap& target, const ValueMap& incoming)
{
    KeyIndex index(target);
    std::vector<qsizetype> removed;
    for (const auto& [key, value] : incoming) {
        const QString& name = keyText(key);
        const qsizetype at = index.find(name);
        if (isDelete(value)) {
            // Erasing now would shift the later entries and make the positions in the index wrong,
            // so removals wait until the loop is done.
            if (at >= 0)
                removed.push_back(at);
            continue;
        }
        if (value.isMap()) {
            // Even where the target has no map, the incoming one is merged into an empty map
            // instead of being stored directly. That checks its nested names and drops its delete
            // sentinels, which would otherwise end up in the document.
            ValueMap merged = (at >= 0 && target[size_t(at)].second.isMap()) ? target[size_t(at)].second.toMap() : ValueMap{};
            mergeFields(merged, value.toMap());
            if (at >= 0) {
                target[size_t(at)].second = Value(std::move(merged));
            } else {
                target.emplace_back(key, Value(std::move(merged)));
                index.added(name, qsizetype(target.size()) - 1);
            }
            continue;
        }
        if (at >= 0) {
            target[size_t(at)].second = value;
        } else {
            target.emplace_back(key, value);
            index.added(name, qsizetype(target.size()) - 1);
        }
    }
    // Highest position first, so an erase never moves one still to come: for 2 and 5, entry 5 goes
    // before entry 2. Repeats are dropped because the incoming map may name a field twice, and a
    // second erase would hit its neighbour.
    std::sort(removed.begin(), removed.end(), std::greater<>());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (qsizetype at : removed)
        eraseAt(target, at);
}

// True for an empty map too. A bad name gives false instead of an error.
bool replacesWholeFields(const ValueMap& incoming)
{
    return std::all_of(incoming.begin(), incoming.end(), [](const auto& entry) {
        const auto& [key, value] = entry;
        return key.isString() && !key.toString().isEmpty() && !value.isMap() && !isDelete(value);
    });
}

namespace {

// Walks one path segment per call and stores the rebuilt child on the way back. Setting 1 at {"a",
// "b"} in an empty map first makes {b: 1}, then stores it as {a: {b: 1}}.
void setAtPath(ValueMap& map, const QStringList& path, qsizetype depth, const Value& value)
{
    const QString& name = path[depth];
    qsizetype at = -1;
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].first.isString() && map[i].first.toString() == name) {
            at = qsizetype(i);
            break;
        }
    if (depth == path.size() - 1) {
        if (isDelete(value)) {
            if (at >= 0)
                eraseAt(map, at);
        } else if (at >= 0) {
            map[size_t(at)].second = value;
        } else {
            map.emplace_back(Value(name), value);
        }
        return;
    }
    // Must come before the child is built: deleting "a.b" where a is 5 would otherwise replace the
    // 5 with an empty map.
    if (isDelete(value) && (at < 0 || !map[size_t(at)].second.isMap()))
        return; // nothing there to delete
    ValueMap child = (at >= 0 && map[size_t(at)].second.isMap()) ? map[size_t(at)].second.toMap() : ValueMap{};
    setAtPath(child, path, depth + 1, value);
    if (at >= 0)
        map[size_t(at)].second = Value(std::move(child));
    else
        map.emplace_back(Value(name), Value(std::move(child)));
}

} // namespace

void updateFields(ValueMap& target, const ValueMap& updates)
{
    for (const auto& [key, value] : updates)
        setAtPath(target, parseFieldPath(keyText(key)), 0, value);
}

} // namespace kv::document_store
