#include "object_reader.h"

#include "metadata_statement.h"
#include "object_store.h"
#include "storage_error.h"

#include "kavisto/channels/error_codes.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace kv::file_storage {

namespace {

constexpr int kMaxConnections = 8;

} // namespace

ObjectReader::ObjectReader(const QString& root)
    : m_root(root)
    , m_databaseFile(QFile::encodeName(root + QStringLiteral("/storage.sqlite")))
{
}

ObjectReader::~ObjectReader()
{
    for (sqlite3* db : m_idle)
        sqlite3_close(db);
}

sqlite3* ObjectReader::take()
{
    {
        std::unique_lock lock(m_mutex);
        // A look-up takes microseconds: a few connections serve any number of requests, and the
        // process keeps its descriptors for connections and files.
        m_returned.wait(lock, [this]() { return !m_idle.empty() || m_open < kMaxConnections; });
        if (!m_idle.empty()) {
            sqlite3* db = m_idle.back();
            m_idle.pop_back();
            return db;
        }
        ++m_open;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_databaseFile.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        {
            std::lock_guard lock(m_mutex);
            --m_open;
        }
        m_returned.notify_one();
        throw StorageError(error_code::unknown, QStringLiteral("cannot read the storage metadata: ") + reason);
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

void ObjectReader::giveBack(sqlite3* db)
{
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(db);
    }
    m_returned.notify_one();
}

ServedObject ObjectReader::lookUp(const QString& bucket, const QString& path)
{
    ServedObject object{{}, {}, objectFilePath(m_root, bucket, path)};
    // Until the store has recorded its first object there is nothing to read.
    if (!QFileInfo::exists(QFile::decodeName(m_databaseFile)))
        return object;
    sqlite3* db = take();
    try {
        {
            // One row whether the object is known or not: an unknown one reads as empty texts.
            MetadataStatement query(db, "SELECT coalesce(o.token, ''), coalesce(o.content_type, '')"
                                        " FROM (SELECT 1) LEFT JOIN objects o ON o.bucket = ?1 AND o.path = ?2");
            query.bind(1, bucket).bind(2, path);
            if (query.step()) {
                object.token = query.bytes(0);
                object.contentType = query.bytes(1);
            }
        }
        giveBack(db);
        return object;
    } catch (...) {
        giveBack(db);
        throw;
    }
}

} // namespace kv::file_storage
