#include "features/photo_selection/presentation/bloc/remote_lookup_cache.h"

namespace kv::photo_selection {
namespace {

void collect(const RemoteObjectList& nodes, QHash<QString, RemoteObjectEntity>& byId, QSet<QString>& ids)
{
    for (const RemoteObjectEntity& node : nodes) {
        byId.insert(node.id(), node);
        ids.insert(node.id());
        if (node.children())
            collect(*node.children(), byId, ids);
    }
}

} // namespace

RemoteLookupCache::RemoteLookupCache(Clock clock)
    : m_clock(std::move(clock))
{
}

bool RemoteLookupCache::isValidFor(const QString& projectId) const
{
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
    m_nodes.clear();
    m_ids.clear();
    collect(tree, m_nodes, m_ids);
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
