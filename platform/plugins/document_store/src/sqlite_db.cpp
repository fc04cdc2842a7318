/*
 * Wraps SQLite's C interface so that failed calls become StoreErrors carrying the connection's own
 * message. Statements and transactions borrow the connection and do not keep the SqliteDb alive.
 * Writes that belong together run inside a SqliteTransaction, whose destructor rolls back whatever
 * was not committed.
 */
#include "sqlite_db.h"

#include "kavisto/channels/log_categories.h"
#include "store_error.h"

#include "kavisto/private_files.h"

namespace kv::document_store {

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    // Must be read before any other call on the connection, which could overwrite the error.
    // Extended result codes are not switched on here, so SQLITE_IOERR stands for all its detailed
    // variants.
    const int code = db ? sqlite3_errcode(db) : SQLITE_ERROR;
    const QString detail = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(db ? sqlite3_errmsg(db) : "no database"));
    // Lock contention and trouble with the file or disk count as unavailable; the rest, such as a
    // constraint or SQL error, is internal.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CANTOPEN || code == SQLITE_IOERR
        || code == SQLITE_FULL || code == SQLITE_READONLY)
        throw StoreError(error_code::unavailable, detail);
    throw StoreError(error_code::internal, detail);
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql)
    : m_db(db)
{
    // Only the first statement in the text is compiled. On failure SQLite leaves m_stmt null, so
    // nothing leaks although the destructor does not run after a throwing constructor.
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once; the QString overload depends on that,
    // as its UTF-8 buffer is gone on return. A view whose data pointer is null binds NULL, not an
    // empty text.
    if (sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindUntilReset(int index, std::string_view text)
{
    if (sqlite3_bind_text(m_stmt, index, text.data(), int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return bind(index, std::string_view(utf8.constData(), size_t(utf8.size())));
}

SqliteStatement& SqliteStatement::bind(int index, int64_t number)
{
    if (sqlite3_bind_int64(m_stmt, index, number) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double number)
{
    if (sqlite3_bind_double(m_stmt, index, number) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, "step");
}

void SqliteStatement::reset()
{
    // The result repeats an error that step() has already thrown, so it is ignored. A reset alone
    // keeps the bindings; clearing them lets go of text bound without a copy, and a parameter not
    // bound again reads as NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(m_stmt, column); }

std::string SqliteStatement::columnText(int column) const
{
    // The text has to be fetched before its length: fetching may convert the value to UTF-8, and
    // the byte count then refers to the converted form. A NULL column gives an empty string, so
    // columnIsNull is needed to tell the two apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

std::string_view SqliteStatement::columnView(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

QString SqliteStatement::columnQString(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool SqliteStatement::columnIsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

SqliteDb::~SqliteDb() { sqlite3_close_v2(m_db); }

void SqliteDb::open(const QString& file)
{
    // Closing a null handle does nothing, so this also serves the first open. Clearing the member
    // means a failed reopen leaves the object closed.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    sqlite3* db = nullptr;
    private_files::makeDatabaseFile(file);
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so two threads must never use it
    // at the same time.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It owns the message, so
        // the text is copied before the close.
        const QString message = QStringLiteral("Cannot open the document database %1: %2")
                                    .arg(file, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        throw StoreError(error_code::unavailable, message);
    }
    m_db = db;
    // Waits up to five seconds in all for another connection's lock before a call fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 5000);
}

void SqliteDb::exec(std::string_view sql)
{
    SqliteStatement(m_db, sql).run();
}

void SqliteDb::createFunction(const char* name, int arguments, void (*function)(sqlite3_context*, int, sqlite3_value**))
{
    // The deterministic flag lets SQLite reuse results and use the function in indexes, so it must
    // give the same answer for the same arguments.
    if (sqlite3_create_function_v2(m_db, name, arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   function, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        fail(m_db, "create function");
}

SqliteTransaction::SqliteTransaction(SqliteDb& db)
    : m_db(db)
{
    // Takes the write lock at the start, so contention shows up here and not halfway through the
    // writes. If this throws, the destructor does not run and no rollback is tried.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_done) {
        char* error = nullptr;
        // Goes to SQLite directly because SqliteDb::exec throws, and an exception leaving a
        // destructor would end the process.
        if (sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, &error) != SQLITE_OK)
            qCWarning(lcStore) << "Document store rollback failed:" << (error ? error : "");
        sqlite3_free(error);
    }
}

void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
    // Set only after COMMIT succeeded, so a failed commit is still rolled back.
    m_done = true;
}

} // namespace kv::document_store
