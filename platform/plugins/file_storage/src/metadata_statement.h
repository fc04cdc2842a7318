// One prepared statement on the storage metadata; every value is bound as a parameter. Failures
// throw StorageError "unknown".
#pragma once

#include "storage_error.h"

#include "kavisto/channels/error_codes.h"

#include <QString>

#include <sqlite3.h>

namespace kv::file_storage {

class MetadataStatement {
public:
    MetadataStatement(sqlite3* db, const char* sql) : m_db(db)
    {
        // When this throws, the destructor does not run. Nothing leaks, because SQLite leaves
        // m_stmt null when preparing fails.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw failure();
    }
    ~MetadataStatement() { sqlite3_finalize(m_stmt); }
    MetadataStatement(const MetadataStatement&) = delete;
    MetadataStatement& operator=(const MetadataStatement&) = delete;

    MetadataStatement& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is gone when
        // this method returns. Parameter indexes start at 1.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    MetadataStatement& bind(int index, qint64 number)
    {
        sqlite3_bind_int64(m_stmt, index, number);
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        // A statement that returns no rows, such as an INSERT or DELETE, does its whole work in
        // one call and gives false.
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw failure();
    }
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    // Columns count from 0, unlike parameters. A NULL column reads as an empty array.
    QByteArray bytes(int column) const
    {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    }
    qint64 number(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    // SQLite keeps the message of the latest failed call on the connection, so this must run
    // before another call replaces it.
    StorageError failure() const
    {
        return StorageError(error_code::unknown, QStringLiteral("metadata query failed: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace kv::file_storage
