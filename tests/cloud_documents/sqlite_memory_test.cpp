// SQLite's blocks for a whole large document are kept for the next write of it, not given back
// and taken again as fresh pages.
#include "sqlite_memory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

namespace kv::test {
namespace {

TEST(SqliteMemory, ALargeBlockFreedServesTheNextDocumentThatGrewALittle)
{
    document_store::installSqliteMemory();
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    constexpr sqlite3_uint64 kDocument = 19'500'000;
    auto* first = static_cast<unsigned char*>(sqlite3_malloc64(kDocument));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, kDocument);
    sqlite3_free(first);

    auto* next = static_cast<unsigned char*>(sqlite3_malloc64(kDocument + 30'000));
    ASSERT_NE(next, nullptr);
    EXPECT_GE(sqlite3_msize(next), kDocument + 30'000);
    EXPECT_EQ(next, first);
    EXPECT_EQ(next[kDocument - 1], 0xA5) << "the block came back as fresh pages";
    sqlite3_free(next);
}

} // namespace
} // namespace kv::test
