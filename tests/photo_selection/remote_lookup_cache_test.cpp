/*
 * Checks when the cache answers from the tree it holds and when it reads the tree handed in. The
 * clock is a local variable the test moves by hand, so expiry needs no waiting.
 */
#include "features/photo_selection/presentation/bloc/remote_lookup_cache.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using photo_selection::RemoteLookupCache;
using photo_selection::RemoteObjectEntity;
using photo_selection::RemoteObjectList;

// The id also serves as the name. Passing a list, even an empty one, makes a folder; passing none
// makes a file.
RemoteObjectEntity node(const QString& id, std::optional<RemoteObjectList> children = std::nullopt)
{
    return RemoteObjectEntity(id, id, children ? QStringLiteral("folder") : QStringLiteral(".jpg"), std::nullopt,
        core::DateTime(), QStringLiteral("NS"), std::move(children));
}

TEST(RemoteLookupCacheTest, ServesItsOwnProjectForFiveMinutes)
{
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The clock reads now by reference, so later changes to it reach the cache.
    RemoteLookupCache cache([&now] { return now; });
    // The nested node shows that lookups cover the whole tree.
    const RemoteObjectList first{node(QStringLiteral("a"), RemoteObjectList{node(QStringLiteral("deep"))})};
    const RemoteObjectList second{node(QStringLiteral("b"))};

    EXPECT_EQ(cache.idsOf(QStringLiteral("p1"), first), (QSet<QString>{QStringLiteral("a"), QStringLiteral("deep")}));
    EXPECT_TRUE(cache.nodesOf(QStringLiteral("p1"), first).contains(QStringLiteral("deep")));

    const struct {
        const char* name;
        std::chrono::seconds later;
        QString projectId;
        QSet<QString> expected;
    } cases[] = {
        // Within its lifetime the cache answers for its project, whatever tree is handed in.
        {"100 s later", std::chrono::seconds(100), QStringLiteral("p1"), {QStringLiteral("a"), QStringLiteral("deep")}},
        {"another project", std::chrono::seconds(0), QStringLiteral("p2"), {QStringLiteral("b")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the lifetime at the current time, so the cases do not depend on each other.
        cache.update(QStringLiteral("p1"), first);
        now += c.later;
        EXPECT_EQ(cache.idsOf(c.projectId, second), c.expected);
    }

    cache.update(QStringLiteral("p1"), first);
    // Exactly at the lifetime the entry has already expired; the limit itself is not included.
    now += RemoteLookupCache::kLifetime;
    EXPECT_FALSE(cache.isValidFor(QStringLiteral("p1")));
    EXPECT_EQ(cache.idsOf(QStringLiteral("p1"), second), QSet<QString>{QStringLiteral("b")});
    cache.invalidate();
    EXPECT_FALSE(cache.isValidFor(QStringLiteral("p1")));
}

} // namespace
} // namespace kv::test
