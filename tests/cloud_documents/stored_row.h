// Reads and writes document rows straight in the store's SQLite file, as any other tool would.
#pragma once

#include "kavisto/plugins/cloud_core_state.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QString>

#include <optional>
#include <string>

namespace kv::test {

struct StoredRow {
    nlohmann::ordered_json data;
    int64_t version = 0;
    std::string createTime;
    std::string updateTime;
};

inline QString documentDatabaseFile()
{
    return *cloud::CloudCoreState::instance().dataRoot() + QStringLiteral("/documents.sqlite");
}

inline std::optional<StoredRow> readStoredRow(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(documentDatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_stmt* s = nullptr;
    std::optional<StoredRow> row;
    const QByteArray key = path.toUtf8();
    if (sqlite3_prepare_v2(db, "SELECT data, version, create_time, update_time FROM documents WHERE path = ?1", -1, &s,
                           nullptr)
            == SQLITE_OK
        && sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW) {
        auto text = [&](int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c))); };
        row = StoredRow{nlohmann::ordered_json::parse(text(0)), sqlite3_column_int64(s, 1), text(2), text(3)};
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return row;
}

// The pages in the database's write-ahead log and the size of a page, as another connection sees
// them (a passive checkpoint copies what it can and leaves the log as it is).
struct StoredLog {
    int pages = -1;
    int pageSize = 0;
};

inline StoredLog readStoredLog()
{
    StoredLog log;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(documentDatabaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // A read first: the connection finds the log only once it has read the file.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            log.pageSize = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        int checkpointed = 0;
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &log.pages, &checkpointed);
    }
    sqlite3_close(db);
    return log;
}

// Writes a row as another tool would, bypassing the store.
inline void writeRawRow(const QString& collection, const QString& id, const char* data)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(documentDatabaseFile().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO documents (path, collection_path, doc_id, data, version,"
                                 " create_time, update_time) VALUES (?1, ?2, ?3, ?4, 1,"
                                 " '2024-01-01T00:00:00.000000000Z', '2024-01-01T00:00:00.000000000Z')",
                                 -1, &s, nullptr),
              SQLITE_OK);
    const QByteArray path = (collection + QLatin1Char('/') + id).toUtf8(), c = collection.toUtf8(), i = id.toUtf8();
    sqlite3_bind_text(s, 1, path.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, c.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, i.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, data, -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

} // namespace kv::test
