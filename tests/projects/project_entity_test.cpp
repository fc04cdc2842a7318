/*
 * Checks that a project entity written to a map and read back as a plain record is equal to it,
 * hashes alike and starts with the same text form.
 */
#include "core/utils/date_time.h"
#include "features/home/domain/entities/project_entity.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ProjectEntity, EqualsTheRecordWithTheSameFieldsAndReadsAsIt)
{
    // The value ends in 456 microseconds, so a map that kept only milliseconds would break the
    // equality.
    const core::DateTime created = core::DateTime::fromMicrosecondsSinceEpoch(1714572202123456);
    const home::ProjectEntity entity(QStringLiteral("1714572202123"), QStringLiteral("Wedding"), QString(), created,
                                     created);
    const core::ProjectModel record = core::ProjectModel::fromMap(entity.toMap());
    EXPECT_EQ(record, entity);
    EXPECT_EQ(qHash(record), qHash(static_cast<const core::ProjectModel&>(entity)));
    EXPECT_TRUE(entity.toString().startsWith(QStringLiteral("ProjectModel(id: 1714572202123, name: Wedding, ")));
}

} // namespace
} // namespace kv
