// A thin RAII layer over SQLite: one connection, prepared statements with bound parameters.
#pragma once

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::document_store {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    SqliteStatement& bind(int index, std::string_view text);
    // Without a copy: the text must stay unchanged until the statement is reset or destroyed.
    SqliteStatement& bindUntilReset(int index, std::string_view text);
    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bind(int index, int64_t number);
    SqliteStatement& bind(int index, double number);
    // True while there is a row to read.
    bool step();
    void run() { while (step()) {} }
    void reset();

    int64_t columnInt(int column) const;
    std::string columnText(int column) const;
    // Valid until the next step or reset.
    std::string_view columnView(int column) const;
    QString columnQString(int column) const;
    bool columnIsNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Throws StoreError("unavailable") when the file cannot be opened.
    void open(const QString& file);
    bool isOpen() const { return m_db != nullptr; }
    void exec(std::string_view sql);
    // A deterministic SQL function of UTF-8 text for this connection.
    void createFunction(const char* name, int arguments, void (*function)(sqlite3_context*, int, sqlite3_value**));
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Rolls back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    void commit();

private:
    SqliteDb& m_db;
    bool m_done = false;
};

} // namespace kv::document_store
