// The download server's view of the metadata: look-ups from any thread through read-only
// connections of its own (WAL lets them read while the store thread writes), so serving never
// waits for the store's thread or the UI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <vector>

struct sqlite3;

namespace kv::file_storage {

struct ServedObject {
    // Empty for an unknown object.
    QByteArray token;
    QByteArray contentType;
    // Where the object's file is, or would be.
    QString filePath;

    bool isKnown() const { return !token.isEmpty(); }
};

class ObjectReader {
public:
    // Opens nothing yet: connections are made as look-ups need them, a few at most.
    explicit ObjectReader(const QString& root);
    ~ObjectReader();
    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;

    const QString& root() const { return m_root; }

    // The names must have been checked. A known and an unknown object (also while nothing has
    // been stored yet) take the same steps and give a record of the same form, so the time of a
    // look-up tells nothing about which paths exist. Throws StorageError "unknown" when the
    // metadata cannot be read.
    ServedObject lookUp(const QString& bucket, const QString& path);

private:
    sqlite3* take();
    void giveBack(sqlite3* db);

    QString m_root;
    QByteArray m_databaseFile;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<sqlite3*> m_idle;
    int m_open = 0;
};

} // namespace kv::file_storage
