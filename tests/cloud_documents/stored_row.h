// Reads a document's row straight from the store's SQLite file, as any other tool would.
#pragma once

#include "kavisto/plugins/cloud_core_state.h"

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

} // namespace kv::test
