/*
 * Both lookups rebuild from the given tree when the stored one is for another project, expired or
 * invalidated. A valid one is returned without a look at the tree, so a changed tree shows only
 * after update or invalidate. The returned references point at members, which the next rebuild
 * overwrites.
 */
#include "features/photo_selection/presentation/bloc/remote_lookup_cache.h"

#include "features/photo_selection/presentation/bloc/sync/remote_tree_pruning.h"

namespace kv::photo_selection {

RemoteLookupCache::RemoteLookupCache(Clock clock)
    : m_clock(std::move(clock))
{
}

bool RemoteLookupCache::isValidFor(const QString& projectId) const
{
    // Strictly less: a build 299 seconds old still serves, one exactly 300 seconds old does not.
    return m_builtAt && m_projectId == projectId && m_clock() - *m_builtAt < kLifetime;
}

const QSet<QString>& RemoteLookupCache::idsOf(const QString& projectId, const RemoteObjectList& tree)
{
    if (!isValidFor(projectId))
        update(projectId, tree);
    return m_ids;
}

const QHash<QString, RemoteObjectEntity>& RemoteLookupCache::nodesOf(
    const QString& projectId, const RemoteObjectList& tree)
{
    if (!isValidFor(projectId))
        update(projectId, tree);
    return m_nodes;
}

void RemoteLookupCache::update(const QString& projectId, const RemoteObjectList& tree)
{
    m_nodes = remote_tree::lookupOf(tree);
    m_ids = QSet<QString>(m_nodes.keyBegin(), m_nodes.keyEnd());
    m_projectId = projectId;
    m_builtAt = m_clock();
}

void RemoteLookupCache::invalidate()
{
    m_nodes.clear();
    m_ids.clear();
    m_projectId.clear();
    m_builtAt.reset();
}

} // namespace kv::photo_selection
