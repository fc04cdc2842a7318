#include "features/photo_selection/presentation/widgets/sync_overview.h"

namespace kv::photo_selection {
namespace {

template <class Node> bool isBranch(const Node& node)
{
    return node.type() == LocalObjectModel::kFolderType && node.children().has_value();
}

bool hasUrl(const RemoteObjectEntity& node)
{
    return node.url() && !node.url()->isEmpty();
}

void collectRaw(const LocalObjectEntity& node, QSet<QString>& out)
{
    if (!isBranch(node)) {
        out.insert(node.id());
        return;
    }
    for (const auto& child : *node.children())
        collectRaw(child, out);
}

void collectSynced(const RemoteObjectEntity& node, QSet<QString>& out)
{
    if (!isBranch(node)) {
        if (hasUrl(node))
            out.insert(node.id());
        return;
    }
    for (const auto& child : *node.children())
        collectSynced(child, out);
}

// A leaf at or below a selected node that is (raw walk) not synced or (remote walk) synced.
template <class Node, class Holds>
bool anyUnderSelection(const Node& node, const QSet<QString>& selection, bool inherited, const Holds& holds)
{
    const bool marked = inherited || selection.contains(node.id());
    if (!isBranch(node))
        return marked && holds(node);
    for (const auto& child : *node.children()) {
        if (anyUnderSelection(child, selection, marked, holds))
            return true;
    }
    return false;
}

} // namespace

SyncOverview SyncOverview::of(const PhotoSelectionData& data)
{
    SyncOverview result;
    for (const auto& node : data.project.rawFiles())
        collectRaw(node, result.rawLeaves);
    for (const auto& node : data.project.remoteFiles())
        collectSynced(node, result.syncedLeaves);
    result.selected = int(data.selectedFileIds.size());

    const bool busy = data.isLoading || data.progress.has_value();
    if (busy)
        return result;
    for (const auto& id : result.rawLeaves) {
        if (!result.syncedLeaves.contains(id)) {
            result.canSyncAll = true;
            break;
        }
    }
    result.canUnSyncAll = !result.syncedLeaves.isEmpty();
    if (data.selectedFileIds.isEmpty())
        return result;
    const QSet<QString> selection(data.selectedFileIds.begin(), data.selectedFileIds.end());
    const auto notSynced = [&](const LocalObjectEntity& leaf) { return !result.syncedLeaves.contains(leaf.id()); };
    for (const auto& node : data.project.rawFiles()) {
        if (anyUnderSelection(node, selection, false, notSynced)) {
            result.canSyncSelected = true;
            break;
        }
    }
    for (const auto& node : data.project.remoteFiles()) {
        if (anyUnderSelection(node, selection, false, hasUrl)) {
            result.canUnSyncSelected = true;
            break;
        }
    }
    return result;
}

} // namespace kv::photo_selection
