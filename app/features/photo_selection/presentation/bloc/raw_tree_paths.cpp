/*
 * Walks a node tree along a path of ids and reads, replaces or collects what it finds there. Walks
 * down a path write each index they find back into the step's hint, so the next walk tries that
 * spot first. Reading entries and editing both check that the whole path resolves before they go
 * down it. An edit is applied at the bottom and the lists above it are rebuilt on the way back up.
 */
#include "features/photo_selection/presentation/bloc/raw_tree_paths.h"

#include <QDir>

namespace kv::photo_selection::raw_tree {
namespace {

LocalObjectList editedFrom(const LocalObjectList& nodes, const FolderPath& path, qsizetype depth,
    const std::function<LocalObjectList(LocalObjectList)>& edit)
{
    if (depth == path.size())
        return edit(nodes);
    const qsizetype index = indexOf(nodes, path[depth].id, path[depth].hint);
    if (index < 0)
        return nodes;
    LocalObjectEntity node = nodes[index];
    // A missing entry list reaches the edit as an empty one. With a path of two steps, depths 0
    // and 1 each copy one node and its list, and depth 2 calls the edit.
    node.children() = editedFrom(node.children().value_or(LocalObjectList()), path, depth + 1, edit);
    LocalObjectList edited = nodes;
    edited[index] = std::move(node);
    return edited;
}

} // namespace

qsizetype indexOf(const LocalObjectList& nodes, const QString& id, qsizetype hint)
{
    // The hint counts only after the range and id checks, so a stale one costs no more than the
    // scan below.
    if (hint >= 0 && hint < nodes.size() && nodes[hint].id() == id)
        return hint;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes[i].id() == id)
            return i;
    }
    return -1;
}

qsizetype countOf(const LocalObjectList& nodes, const QString& id)
{
    qsizetype count = 0;
    for (const LocalObjectEntity& node : nodes)
        count += node.id() == id ? 1 : 0;
    return count;
}

qsizetype resolvedDepth(const LocalObjectList& top, const FolderPath& path)
{
    const LocalObjectList* entries = &top;
    for (qsizetype depth = 0; depth < path.size(); ++depth) {
        const FolderStep& step = path[depth];
        const qsizetype index = entries ? indexOf(*entries, step.id, step.hint) : -1;
        // A file ends the walk too: for a path of three steps whose second names a file, the
        // answer is 1.
        if (index < 0 || !(*entries)[index].isFolder())
            return depth;
        // Written through the const path without detaching its list, so copies of the path that
        // share the list get the hint as well.
        step.hint = index;
        const auto& children = (*entries)[index].children();
        entries = children ? &*children : nullptr;
    }
    return path.size();
}

const LocalObjectEntity* folderAt(const LocalObjectList& top, const FolderPath& path)
{
    const LocalObjectList* entries = &top;
    const LocalObjectEntity* folder = nullptr;
    for (const FolderStep& step : path) {
        const qsizetype index = entries ? indexOf(*entries, step.id, step.hint) : -1;
        if (index < 0)
            return nullptr;
        step.hint = index;
        folder = &(*entries)[index];
        entries = folder->children() ? &*folder->children() : nullptr;
    }
    return folder;
}

LocalObjectList entriesAt(const LocalObjectList& top, const FolderPath& path)
{
    if (path.isEmpty())
        return top;
    if (resolvedDepth(top, path) != path.size())
        return {};
    return folderAt(top, path)->children().value_or(LocalObjectList());
}

LocalObjectList editedAt(
    const LocalObjectList& top, const FolderPath& path, const std::function<LocalObjectList(LocalObjectList)>& edit)
{
    // This check also keeps the edit off files: editedFrom matches ids alone and would give a file
    // an entry list.
    if (resolvedDepth(top, path) != path.size())
        return top;
    return editedFrom(top, path, 0, edit);
}

void collectIds(const LocalObjectEntity& node, QSet<QString>& ids)
{
    ids.insert(node.id());
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children())
            collectIds(child, ids);
    }
}

void collectLeaves(const LocalObjectEntity& node, LocalObjectList& leaves)
{
    if (node.isFolder() && node.children()) {
        for (const LocalObjectEntity& child : *node.children())
            collectLeaves(child, leaves);
        return;
    }
    leaves.append(node);
}

void collectLocalPaths(const LocalObjectList& nodes, QSet<QString>& paths)
{
    for (const LocalObjectEntity& node : nodes) {
        // Cleaned so that spellings such as a/./b and a/b become one entry; a lookup in the set
        // must clean its path the same way.
        if (!node.localFilePath().isEmpty())
            paths.insert(QDir::cleanPath(node.localFilePath()));
        if (node.children())
            collectLocalPaths(*node.children(), paths);
    }
}

} // namespace kv::photo_selection::raw_tree
