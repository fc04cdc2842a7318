// The tree edits of the photo-selection writers, on the stored map forms of the nodes. Each
// takes a level of maps and changes only what it must: untouched subtrees stay shared.
#pragma once

#include "core/cloud/field_value.h"

#include <QSet>
#include <QString>

namespace kv::photo_selection::node_maps {

// A node's "id" as text: a text as it is, an integer in decimal, anything else empty.
QString idText(const Value& node);

// The top level of a tree field of the document: empty when the field is absent or not a
// list. Throws std::invalid_argument when an element is not a map.
ValueList topLevel(const cloud::Fields& document, const QString& field);
// Throws std::invalid_argument when an element at any depth is not a map.
void requireMapsThroughout(const ValueList& level);

// Appends the items to the entries of the first node, depth first, whose id is parentId, or at
// the end of the top level when no node has it (the raw root's id is never stored).
void insertIntoFolder(ValueList& tree, const ValueList& items, const QString& parentId);

// Merges an incoming node into a level by id: found at this level, its fields take the
// incoming non-null ones (a picked status stays picked) and its entries take the incoming
// entries, merged the same way; found below, it is merged there; else it is appended. Every
// element must be a map.
void mergeNodeIntoList(const ValueMap& incoming, ValueList& level);

// Drops the nodes with these ids, with all they hold, at any depth below folders.
void removeObjects(ValueList& level, const QSet<QString>& ids);

// Drops the nodes with these ids and every folder left without entries by that, upwards; null
// entries go too. A folder stored without entries stays.
void pruneNodes(ValueList& level, const QSet<QString>& ids);

} // namespace kv::photo_selection::node_maps
