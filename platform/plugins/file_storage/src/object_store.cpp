/*
 * Stores each object as a file under the data root's storage folder and its metadata in a SQLite
 * database beside it. Since a file and a database row cannot change in one step, a commit first
 * records the new metadata as pending, then renames the staged file into place, then moves the
 * record into the main table. Opening the store uses those pending records to finish or drop what
 * was interrupted, and only then compares files with records. Bucket and object names are checked
 * before a file path is built from them for a look-up, commit or removal.
 */
#include "object_store.h"

#include "kavisto/channels/log_categories.h"
#include "metadata_statement.h"
#include "storage_error.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace kv::file_storage {

namespace {

StorageError unknown(const QString& what)
{
    return StorageError(error_code::unknown, what);
}

StorageError invalid(const QString& what)
{
    return StorageError(error_code::invalidArgument, what);
}

QString customMetadataJson(const QMap<QString, QString>& custom)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it)
        json[it.key().toStdString()] = it.value().toStdString();
    return QString::fromStdString(json.dump());
}

// Parsing runs without exceptions: text that is not valid JSON gives a value that is not an
// object, and so an empty map. Entries whose value is not a string are left out.
QMap<QString, QString> customMetadataFromJson(const QString& text)
{
    QMap<QString, QString> out;
    const auto json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return out;
    for (const auto& [key, value] : json.items()) {
        if (value.is_string())
            out.insert(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
    }
    return out;
}

// 24 random bytes give 32 characters of Base64. The URL alphabet is used because the token becomes
// part of download URLs.
QString newToken()
{
    QByteArray bytes(24, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void checkNames(const QString& bucket, const QString& path)
{
    if (auto error = storage_wire::bucketNameError(bucket))
        throw invalid(*error);
    if (auto error = storage_wire::objectPathError(path))
        throw invalid(*error);
}

// Both paths must be canonical. The added slash stops a mere name prefix from matching:
// "/data/storage/ab" is not inside "/data/storage/a".
bool isInside(const QString& canonicalChild, const QString& canonicalParent)
{
    return canonicalChild == canonicalParent || canonicalChild.startsWith(canonicalParent + QLatin1Char('/'));
}

// A file's device and inode: a rename keeps them, so they tell whether a staged file has reached
// its place.
struct FileIdentity {
    qint64 device = 0;
    qint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Gives nothing when the path cannot be read. lstat() does not follow links, so a link at the path
// yields its own identity and not that of its target.
std::optional<FileIdentity> identityOf(const QString& filePath)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(filePath).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{qint64(status.st_dev), qint64(status.st_ino)};
}

} // namespace

// Joins the parts without checking them, so the names must have been checked before. Root "/data",
// bucket "b" and path "a/x.png" give "/data/storage/b/a/x.png".
QString objectFilePath(const QString& root, const QString& bucket, const QString& path)
{
    return root + QStringLiteral("/storage/") + bucket + QLatin1Char('/') + path;
}

// Opens or creates the store under the root. Any failure leaves by an exception, with the database
// connection closed.
ObjectStore::ObjectStore(const QString& root)
    : m_root(QDir::cleanPath(root))
    , m_storageFolder(m_root + QStringLiteral("/storage"))
    , m_uploadsFolder(m_root + QStringLiteral("/storage-uploads"))
{
    // A negative result is the failure; sodium_init() gives 1 when the library was already
    // initialised, as on a second store.
    if (sodium_init() < 0)
        throw unknown(QStringLiteral("the random source is unavailable"));
    if (!private_files::makeFolder(m_storageFolder) || !private_files::makeFolder(m_uploadsFolder))
        throw unknown(QStringLiteral("cannot create the storage folders under ") + m_root);
    // Leftovers of uploads that were cut off by the end of an earlier run.
    QDir uploads(m_uploadsFolder);
    for (const QString& name : uploads.entryList(QDir::Files | QDir::Hidden | QDir::System))
        uploads.remove(name);

    private_files::makeDatabaseFile(m_root + QStringLiteral("/storage.sqlite"));
    const QByteArray dbPath = (m_root + QStringLiteral("/storage.sqlite")).toUtf8();
    if (sqlite3_open_v2(dbPath.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It carries the error
        // message and still has to be closed.
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw unknown(QStringLiteral("cannot open the storage metadata: ") + reason);
    }
    // Waits up to five seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 5000);
    try {
        execute("PRAGMA journal_mode=WAL");
        execute("PRAGMA synchronous=NORMAL");
        // New metadata next to existing files means the records were lost, not the files
        // orphaned: then nothing is removed.
        const bool recorded = hasObjectsTable();
        // Both tables share these columns, because applyPendingMove() copies them from one to the
        // other.
        const std::string metadataColumns = " size INTEGER NOT NULL,"
                                            " content_type TEXT NOT NULL,"
                                            " custom_metadata TEXT NOT NULL,"
                                            " token TEXT NOT NULL,"
                                            " created_ms INTEGER NOT NULL,"
                                            " updated_ms INTEGER NOT NULL,";
        execute(("CREATE TABLE IF NOT EXISTS objects (bucket TEXT NOT NULL, path TEXT NOT NULL," + metadataColumns
                 + " PRIMARY KEY (bucket, path))")
                    .c_str());
        // The metadata of a replacement until its file is in place, with the staged file's identity.
        execute(("CREATE TABLE IF NOT EXISTS pending_moves (bucket TEXT NOT NULL, path TEXT NOT NULL,"
                 " device INTEGER NOT NULL, inode INTEGER NOT NULL," + metadataColumns + " PRIMARY KEY (bucket, path))")
                    .c_str());
        if (recorded) {
            // Must run before reconcile(): a file that was moved but is still recorded as pending
            // would look unrecorded there and be deleted.
            finishPendingMoves();
            reconcile();
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

ObjectStore::~ObjectStore()
{
    sqlite3_close(m_db);
}

// For fixed statements without parameters. SQLite allocates the error text, so it is freed once it
// has been copied.
void ObjectStore::execute(const char* sql) const
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : "unknown error");
        sqlite3_free(error);
        throw unknown(QStringLiteral("storage metadata: ") + reason);
    }
}

bool ObjectStore::hasObjectsTable() const
{
    MetadataStatement query(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'objects'");
    return query.step();
}

void ObjectStore::finishPendingMoves()
{
    struct Pending {
        QString bucket;
        QString path;
        FileIdentity staged;
    };
    // The rows are read to the end first, because the loop below deletes from the same table.
    std::vector<Pending> pending;
    {
        MetadataStatement rows(m_db, "SELECT bucket, path, device, inode FROM pending_moves");
        while (rows.step())
            pending.push_back({rows.text(0), rows.text(1), FileIdentity{rows.number(2), rows.number(3)}});
    }
    for (const Pending& move : pending) {
        const QString name = move.bucket + QLatin1Char('/') + move.path;
        // A match means the rename had happened and just the record is missing, so it is
        // completed. Otherwise the staged file never arrived, and the object's earlier file and
        // record, if there are any, still belong together.
        if (identityOf(objectFilePath(m_root, move.bucket, move.path)) == move.staged) {
            qCWarning(lcStore).noquote() << "file_storage: finishing the interrupted upload of" << name;
            applyPendingMove(move.bucket, move.path);
        } else {
            qCWarning(lcStore).noquote() << "file_storage: dropping the interrupted upload of" << name;
            dropPendingMove(move.bucket, move.path);
        }
    }
}

// Copies the pending row into the main table and deletes it in one transaction, so an interruption
// leaves either both changes or neither. An existing record of the object is replaced.
void ObjectStore::applyPendingMove(const QString& bucket, const QString& path)
{
    execute("BEGIN IMMEDIATE");
    try {
        MetadataStatement record(m_db, "INSERT OR REPLACE INTO objects"
                                       " (bucket, path, size, content_type, custom_metadata, token, created_ms, updated_ms)"
                                       " SELECT bucket, path, size, content_type, custom_metadata, token, created_ms,"
                                       " updated_ms FROM pending_moves WHERE bucket = ?1 AND path = ?2");
        record.bind(1, bucket).bind(2, path);
        record.step();
        dropPendingMove(bucket, path);
        execute("COMMIT");
    } catch (...) {
        // Called directly and not through execute(), so a failing rollback cannot replace the
        // exception that is being passed on.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ObjectStore::dropPendingMove(const QString& bucket, const QString& path)
{
    MetadataStatement drop(m_db, "DELETE FROM pending_moves WHERE bucket = ?1 AND path = ?2");
    drop.bind(1, bucket).bind(2, path);
    drop.step();
}

// Calls the hook if one is set. If the hook throws, commit() stops at that step with the pending
// row still in place.
void ObjectStore::reachedStep(CommitStep step) const
{
    if (m_commitHook)
        m_commitHook(step);
}

// Brings records and files back in line with the files as the reference: a file without a record
// is deleted, and a recorded size that differs from the file is corrected. Records without a file
// are left as they are.
void ObjectStore::reconcile()
{
    QHash<QString, qint64> recordedSizes;
    {
        MetadataStatement rows(m_db, "SELECT bucket, path, size FROM objects");
        while (rows.step())
            recordedSizes.insert(rows.text(0) + QLatin1Char('/') + rows.text(1), rows.number(2));
    }
    const QDir storage(m_storageFolder);
    // Hidden and system files count as objects too, while symbolic links are passed over.
    QDirIterator files(m_storageFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const QString relative = storage.relativeFilePath(file.filePath());
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        // A file directly in the storage folder belongs to no bucket and is left alone.
        if (slash <= 0)
            continue;
        const QString bucket = relative.left(slash);
        const QString path = relative.mid(slash + 1);
        // The relative path has the same "bucket/path" form as the keys collected above.
        const auto recorded = recordedSizes.constFind(relative);
        if (recorded == recordedSizes.cend()) {
            qCWarning(lcStore).noquote() << "file_storage: removing" << relative << "which was never recorded";
            QFile::remove(file.filePath());
            removeEmptyFolders(bucket, file.filePath());
        } else if (recorded.value() != file.size()) {
            qCWarning(lcStore).noquote() << "file_storage: correcting the recorded size of" << relative;
            MetadataStatement correct(m_db, "UPDATE objects SET size = ?3, updated_ms = ?4 WHERE bucket = ?1 AND path = ?2");
            correct.bind(1, bucket).bind(2, path).bind(3, file.size()).bind(4, file.lastModified().toMSecsSinceEpoch());
            correct.step();
        }
    }
}

// 12 random bytes give a name of 24 hex digits plus ".part". The uploads folder lies under the
// same root as the objects, since rename() cannot move a file to another file system.
QString ObjectStore::newTemporaryPath() const
{
    QByteArray bytes(12, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return m_uploadsFolder + QLatin1Char('/') + QString::fromLatin1(bytes.toHex()) + QStringLiteral(".part");
}

QString ObjectStore::checkedFilePath(const QString& bucket, const QString& path) const
{
    checkNames(bucket, path);
    return objectFilePath(m_root, bucket, path);
}

// The record alone decides whether an object exists; the file itself is not looked at. Bad names
// throw, and an unknown object gives nothing.
std::optional<StoredObject> ObjectStore::find(const QString& bucket, const QString& path) const
{
    const QString filePath = checkedFilePath(bucket, path);
    MetadataStatement query(m_db, "SELECT size, content_type, custom_metadata, token, created_ms, updated_ms"
                                  " FROM objects WHERE bucket = ?1 AND path = ?2");
    query.bind(1, bucket).bind(2, path);
    if (!query.step())
        return std::nullopt;
    StoredObject object;
    object.metadata.bucket = bucket;
    object.metadata.fullPath = path;
    object.metadata.size = query.number(0);
    object.metadata.contentType = query.text(1);
    object.metadata.customMetadata = customMetadataFromJson(query.text(2));
    object.token = query.text(3);
    object.metadata.timeCreated = QDateTime::fromMSecsSinceEpoch(query.number(4));
    object.metadata.updated = QDateTime::fromMSecsSinceEpoch(query.number(5));
    object.filePath = filePath;
    return object;
}

StoredObject ObjectStore::get(const QString& bucket, const QString& path) const
{
    auto object = find(bucket, path);
    if (!object)
        throw objectNotFoundError();
    return *object;
}

// Puts a staged file in its place as the object's new content and returns its metadata. The checks
// come first, so a refused path leaves the earlier object and its record untouched.
storage_wire::ObjectMetadata ObjectStore::commit(const QString& bucket, const QString& path,
                                                 const QString& temporaryPath, const QString& contentType,
                                                 const QMap<QString, QString>& customMetadata)
{
    const QString filePath = checkedFilePath(bucket, path);
    const QString bucketFolder = m_storageFolder + QLatin1Char('/') + bucket;
    const QString parentFolder = QFileInfo(filePath).path();
    // Fails when part of the path is already a file: with an object "a" stored, "a/b" would need a
    // folder of that name.
    if (!QDir().mkpath(parentFolder))
        throw invalid(QStringLiteral("the object path collides with an existing object"));
    // A link planted in the storage folder must not lead the write elsewhere.
    const QString canonicalBucket = QFileInfo(bucketFolder).canonicalFilePath();
    if (canonicalBucket.isEmpty() || !isInside(QFileInfo(parentFolder).canonicalFilePath(), canonicalBucket))
        throw invalid(QStringLiteral("the object path leaves the bucket"));
    // The opposite collision: with "a/b" stored, "a" is a folder and cannot become an object.
    if (QFileInfo(filePath).isDir())
        throw invalid(QStringLiteral("the object path collides with an existing folder of objects"));

    // A replaced object keeps its creation time and its token, so download URLs handed out earlier
    // still match it.
    const auto existing = find(bucket, path);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    storage_wire::ObjectMetadata metadata;
    metadata.bucket = bucket;
    metadata.fullPath = path;
    metadata.size = QFileInfo(temporaryPath).size();
    metadata.contentType = contentType;
    metadata.customMetadata = customMetadata;
    metadata.timeCreated = existing ? existing->metadata.timeCreated : QDateTime::fromMSecsSinceEpoch(now);
    metadata.updated = QDateTime::fromMSecsSinceEpoch(now);

    // Taken before the rename, because this name no longer exists afterwards. The device and inode
    // stay the same at the new place.
    const std::optional<FileIdentity> staged = identityOf(temporaryPath);
    if (!staged)
        throw unknown(QStringLiteral("the staged upload is gone: ") + QString::fromLocal8Bit(std::strerror(errno)));
    {
        // Must be written before the file moves. If the run ends after the rename, this row is
        // what lets the next opening recognise the file. A pending row left for the same object is
        // overwritten.
        MetadataStatement pending(m_db, "INSERT OR REPLACE INTO pending_moves"
                                        " (bucket, path, device, inode, size, content_type, custom_metadata, token,"
                                        " created_ms, updated_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        pending.bind(1, bucket)
            .bind(2, path)
            .bind(3, staged->device)
            .bind(4, staged->inode)
            .bind(5, qint64(metadata.size))
            .bind(6, contentType)
            .bind(7, customMetadataJson(customMetadata))
            .bind(8, existing ? existing->token : newToken())
            .bind(9, metadata.timeCreated.toMSecsSinceEpoch())
            .bind(10, now);
        pending.step();
    }
    reachedStep(CommitStep::pendingRecorded);
    // rename() replaces an existing file in one step, so a reader that opens the path gets the old
    // content or the new, not a mixture.
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(filePath).constData()) != 0) {
        // The reason is read first, because the database call that follows may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        dropPendingMove(bucket, path);
        throw unknown(QStringLiteral("cannot move the upload into place: ") + reason);
    }
    reachedStep(CommitStep::fileMoved);
    applyPendingMove(bucket, path);
    return metadata;
}

// The record goes before the file. If the run ends between the two, the file is left without a
// record and reconcile() deletes it at the next opening; the other order would leave a record
// without its file.
void ObjectStore::remove(const QString& bucket, const QString& path)
{
    const QString filePath = checkedFilePath(bucket, path);
    if (!find(bucket, path))
        throw objectNotFoundError();
    MetadataStatement erase(m_db, "DELETE FROM objects WHERE bucket = ?1 AND path = ?2");
    erase.bind(1, bucket).bind(2, path);
    erase.step();
    QFile::remove(filePath);
    removeEmptyFolders(bucket, filePath);
}

// Empty folders would block an object of the same name later.
void ObjectStore::removeEmptyFolders(const QString& bucket, const QString& filePath) const
{
    const QString bucketFolder = m_storageFolder + QLatin1Char('/') + bucket;
    QString folder = QFileInfo(filePath).path();
    // Climbs from the file's folder towards the bucket and stops at the first folder that rmdir()
    // refuses, as it does for one that is not empty. After "a/x/1.png" is removed, "a/x" goes,
    // then "a", but the bucket's own folder stays.
    while (folder != bucketFolder && folder.startsWith(bucketFolder + QLatin1Char('/')) && QDir().rmdir(folder))
        folder = QFileInfo(folder).path();
}

// Lists one level, as a folder view would. For path "a" with "a/1.png", "a/b/2.png" and
// "a/b/3.png" stored, the items hold "a/1.png" and the prefixes hold "a/b" once. A path with
// nothing below it gives an empty result.
storage_wire::ListResult ObjectStore::list(const QString& bucket, const QString& path) const
{
    if (auto error = storage_wire::bucketNameError(bucket))
        throw invalid(*error);
    if (!path.isEmpty()) {
        if (auto error = storage_wire::objectPathError(path))
            throw invalid(*error);
    }
    // The closing slash keeps neighbours out: a listing of "a" must not include "ab/1.png". An
    // empty prefix matches the whole bucket.
    const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
    // Compared with substr() and not LIKE, because "%" and "_" in a path would act as wildcards
    // there. The order also matters to the loop below.
    MetadataStatement query(m_db, "SELECT path FROM objects WHERE bucket = ?1 AND substr(path, 1, length(?2)) = ?2"
                                  " ORDER BY path");
    query.bind(1, bucket).bind(2, prefix);
    storage_wire::ListResult result;
    while (query.step()) {
        const QString full = query.text(0);
        const QString rest = full.mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0) {
            result.items << full;
        } else {
            const QString folder = prefix + rest.left(slash);
            // Sorted paths put the objects of one folder next to each other, so comparing with the
            // last prefix is enough to avoid duplicates.
            if (result.prefixes.isEmpty() || result.prefixes.last() != folder)
                result.prefixes << folder;
        }
    }
    return result;
}

} // namespace kv::file_storage
