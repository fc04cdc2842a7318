#include "object_reader.h"

#include "metadata_statement.h"
#include "object_store.h"
#include "storage_error.h"

#include "kavisto/channels/error_codes.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace kv::file_storage {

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
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            sqlite3* db = m_idle.back();
            m_idle.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(m_databaseFile.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw StorageError(error_code::unknown, QStringLiteral("cannot read the storage metadata: ") + reason);
    }
    sqlite3_busy_timeout(db, 2000);
    return db;
}

void ObjectReader::giveBack(sqlite3* db)
{
    std::lock_guard lock(m_mutex);
    m_idle.push_back(db);
}

std::optional<ServedObject> ObjectReader::find(const QString& bucket, const QString& path)
{
    // Until the store has recorded its first object there is nothing to read.
    if (!QFileInfo::exists(QFile::decodeName(m_databaseFile)))
        return std::nullopt;
    sqlite3* db = take();
    try {
        std::optional<ServedObject> found;
        {
            MetadataStatement query(db, "SELECT token, content_type FROM objects WHERE bucket = ?1 AND path = ?2");
            query.bind(1, bucket).bind(2, path);
            if (query.step())
                found = ServedObject{query.bytes(0), query.bytes(1), objectFilePath(m_root, bucket, path)};
        }
        giveBack(db);
        return found;
    } catch (...) {
        giveBack(db);
        throw;
    }
}

} // namespace kv::file_storage
