/*
 * Cuts the raw tree down to the client's picks and counts picked files. The picks stand on the
 * uploaded nodes but the result is made of raw ones, so the picked ids are first gathered into a
 * set and then looked up while walking the raw tree. pickedFileCount expects the tree already cut
 * down by buildSelectedLocalTree; given the full raw tree it would count unpicked files too.
 */
#include "features/photo_selection/domain/services/app_functions.h"

#include <QSet>

#include <optional>

namespace kv::photo_selection {
namespace {

void collectPicked(const RemoteObjectList& nodes, QSet<QString>& picked)
{
    for (const RemoteObjectEntity& node : nodes) {
        if (node.isPicked())
            picked.insert(node.id());
        if (node.children())
            collectPicked(*node.children(), picked);
    }
}

std::optional<LocalObjectEntity> pickedForm(const LocalObjectEntity& node, const QSet<QString>& picked)
{
    const bool isPicked = picked.contains(node.id());
    if (!node.isFolder()) {
        if (!isPicked)
            return std::nullopt;
        return LocalObjectEntity(node.id(), node.name(), node.size(), node.type(), std::nullopt, node.localFilePath(),
            node.createdAt(), node.updatedAt());
    }
    if (isPicked)
        return node;
    LocalObjectList kept;
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children()) {
            if (auto form = pickedForm(child, picked))
                kept.append(std::move(*form));
        }
    }
    // An unpicked folder survives only through its kept entries: with files a and b and only a
    // picked, it comes back holding a alone; with neither picked it is dropped. A picked folder
    // has returned above, even an empty one.
    if (kept.isEmpty())
        return std::nullopt;
    return LocalObjectEntity(node.id(), node.name(), node.size(), LocalObjectModel::kFolderType, std::move(kept),
        node.localFilePath(), node.createdAt(), node.updatedAt());
}

void collectFileIds(const LocalObjectEntity& node, QSet<QString>& ids)
{
    if (!node.isFolder()) {
        ids.insert(node.id());
        return;
    }
    if (node.children()) {
        for (const LocalObjectEntity& child : *node.children())
            collectFileIds(child, ids);
    }
}

} // namespace

LocalObjectList AppFunctions::buildSelectedLocalTree(
    const LocalObjectList& localTree, const RemoteObjectList& remoteTree)
{
    QSet<QString> picked;
    collectPicked(remoteTree, picked);
    LocalObjectList tree;
    for (const LocalObjectEntity& node : localTree) {
        if (auto form = pickedForm(node, picked))
            tree.append(std::move(*form));
    }
    return tree;
}

int AppFunctions::pickedFileCount(const LocalObjectList& pickedTree, const RemoteObjectList& files)
{
    QSet<QString> picked;
    for (const LocalObjectEntity& node : pickedTree)
        collectFileIds(node, picked);
    int count = 0;
    // The list is not descended into, so files nested in a node's children are not counted, and an
    // id listed twice counts twice.
    for (const RemoteObjectEntity& file : files)
        count += picked.contains(file.id()) ? 1 : 0;
    return count;
}

} // namespace kv::photo_selection
