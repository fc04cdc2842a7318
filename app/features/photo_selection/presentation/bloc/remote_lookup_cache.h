// Lookups of a project's uploaded tree (every node by id, and the set of ids), kept for five
// minutes. It belongs to one project: a lookup for another project never uses it.
#pragma once

#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kv::photo_selection {

class RemoteLookupCache {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kLifetime{300};

    explicit RemoteLookupCache(Clock clock);

    // Built from the project's tree, or taken from the cache while it is valid for the project.
    const QSet<QString>& idsOf(const QString& projectId, const RemoteObjectList& tree);
    const QHash<QString, RemoteObjectEntity>& nodesOf(const QString& projectId, const RemoteObjectList& tree);

    bool isValidFor(const QString& projectId) const;
    void update(const QString& projectId, const RemoteObjectList& tree);
    void invalidate();

private:
    Clock m_clock;
    QString m_projectId;
    QHash<QString, RemoteObjectEntity> m_nodes;
    QSet<QString> m_ids;
    std::optional<std::chrono::steady_clock::time_point> m_builtAt;
};

} // namespace kv::photo_selection
