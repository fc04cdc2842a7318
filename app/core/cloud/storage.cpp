/*
 * Resolves references to stored objects and turns operations on them into channel calls.
 * References are plain values, and moving between parent, root and child sends nothing. An
 * operation builds an argument map and awaits the call; replies that carry data are unpacked
 * inside decoded(), so a wrong shape surfaces as StorageException. The StorageReference operations
 * run in free coroutines that take their strings by value, so the reference may go away while a
 * call is pending.
 */
#include "core/cloud/storage.h"

#include "core/cloud/storage_channel.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/storage_types.h"

#include <kavisto/deployment_settings.h>

namespace kv::cloud {

namespace {

QString deploymentBucket()
{
    const auto bucket = kv::deployment::cloudOptions.storageBucket;
    // Built from pointer and length, so the text needs no terminating null.
    return QString::fromUtf8(bucket.data(), qsizetype(bucket.size()));
}

FullMetadata toFullMetadata(const storage_wire::ObjectMetadata& m)
{
    // The values go in by position, so their order must match the declaration of FullMetadata. The
    // name is cut from the path: "a/b.png" gives "b.png".
    return FullMetadata{m.bucket, m.fullPath, m.fullPath.section(QLatin1Char('/'), -1), m.size, m.contentType,
                        m.customMetadata, m.timeCreated, m.updated};
}

Value location(const QString& bucket, const QString& path)
{
    return Value(ValueMap{{Value("bucket"), Value(bucket)}, {Value("path"), Value(path)}});
}

Value urlLocation(const QString& bucket, const QString& url)
{
    return Value(ValueMap{{Value("bucket"), Value(bucket)}, {Value("url"), Value(url)}});
}

QCoro::Task<QString> downloadUrlOf(QString bucket, QString path)
{
    const Value reply = co_await storage_channel::call(QStringLiteral("getDownloadURL"), location(bucket, path));
    co_return storage_channel::decoded([&] { return reply.toString(); });
}

QCoro::Task<FullMetadata> metadataOf(QString bucket, QString path)
{
    const Value reply = co_await storage_channel::call(QStringLiteral("getMetadata"), location(bucket, path));
    co_return toFullMetadata(storage_channel::decoded([&] { return storage_wire::objectMetadataFromValue(reply); }));
}

QCoro::Task<void> removeObject(QString bucket, QString path, QString sourceUrl)
{
    // A reference made from a download URL is deleted by that URL, others by bucket and path.
    co_await storage_channel::call(QStringLiteral("delete"), sourceUrl.isEmpty() ? location(bucket, path)
                                                                                 : urlLocation(bucket, sourceUrl));
}

QCoro::Task<ListResult> listFolder(StorageReference root, QString bucket, QString path)
{
    const Value reply = co_await storage_channel::call(QStringLiteral("listAll"), location(bucket, path));
    const auto list = storage_channel::decoded([&] { return storage_wire::listResultFromValue(reply); });
    ListResult result;
    // Entries are joined to the root, not to the listed folder, because they are taken as full
    // paths: "a/b" found under "a" must stay "a/b" and not become "a/a/b".
    for (const QString& item : list.items)
        result.items.push_back(root.child(item));
    for (const QString& prefix : list.prefixes)
        result.prefixes.push_back(root.child(prefix));
    co_return result;
}

} // namespace

StorageException::StorageException(QString code, QString message)
    : CloudException(QStringLiteral("file_storage"), std::move(code), std::move(message))
{
}

QString taskStateName(TaskState state)
{
    switch (state) {
    case TaskState::paused:
        return QStringLiteral("paused");
    case TaskState::running:
        return QStringLiteral("running");
    case TaskState::success:
        return QStringLiteral("success");
    case TaskState::canceled:
        return QStringLiteral("canceled");
    case TaskState::error:
        return QStringLiteral("error");
    }
    // Reached only by a number outside the enumerators, which a cast to TaskState can produce.
    return QStringLiteral("error");
}

Storage Storage::instance()
{
    return Storage(deploymentBucket());
}

Storage Storage::instanceFor(const QString& bucket)
{
    return Storage(bucket);
}

StorageReference Storage::ref(const QString& path) const
{
    return StorageReference(m_bucket, storage_wire::normalizedPath(path));
}

StorageReference Storage::refFromURL(const QString& url) const
{
    // The parser yields either the URL's parts or a text with the reason, which becomes the
    // exception's message.
    const auto parsed = storage_wire::parseDownloadUrl(url);
    if (const auto* reason = std::get_if<QString>(&parsed))
        throw StorageException(error_code::invalidArgument, *reason);
    const auto& parts = std::get<storage_wire::DownloadUrlParts>(parsed);
    if (parts.bucket != m_bucket)
        throw StorageException(error_code::invalidArgument,
                               QStringLiteral("the URL names the bucket \"%1\", not \"%2\"").arg(parts.bucket, m_bucket));
    // The URL is kept for remove(). parent(), root() and child() build references without it, and
    // operator== ignores it.
    return StorageReference(m_bucket, parts.path, url);
}

QCoro::Task<StorageReference> Storage::servedRefFromURL(QString url) const
{
    // Refuses a malformed URL or another bucket before the store is asked.
    const StorageReference reference = refFromURL(url);
    const QString served = co_await reference.getDownloadURL();
    const auto own = storage_wire::parseDownloadUrl(served);
    const auto* ownParts = std::get_if<storage_wire::DownloadUrlParts>(&own);
    // std::get relies on refFromURL having accepted this same URL; without that check a refused
    // one would end in std::bad_variant_access here.
    const auto asked = std::get<storage_wire::DownloadUrlParts>(storage_wire::parseDownloadUrl(url));
    // If the store's URL names port 9000, a URL with port 9001 is refused. So is the request when
    // the store's own URL cannot be parsed, since there is then no port to compare.
    if (!ownParts || ownParts->port != asked.port)
        throw StorageException(error_code::invalidArgument,
                               QStringLiteral("the URL names port %1, not the store's own").arg(asked.port));
    co_return reference;
}

StorageReference::StorageReference(QString bucket, QString fullPath, QString sourceUrl)
    : m_bucket(std::move(bucket))
    , m_fullPath(std::move(fullPath))
    , m_sourceUrl(std::move(sourceUrl))
{
}

QString StorageReference::name() const
{
    return m_fullPath.section(QLatin1Char('/'), -1);
}

std::optional<StorageReference> StorageReference::parent() const
{
    if (m_fullPath.isEmpty())
        return std::nullopt;
    // "a/b" gives "a"; "a" has no slash, so its parent is the root with an empty path.
    const qsizetype slash = m_fullPath.lastIndexOf(QLatin1Char('/'));
    return StorageReference(m_bucket, slash < 0 ? QString() : m_fullPath.left(slash));
}

StorageReference StorageReference::root() const
{
    return StorageReference(m_bucket, QString());
}

StorageReference StorageReference::child(const QString& path) const
{
    const QString relative = storage_wire::normalizedPath(path);
    // At the root no separator is added, as it would put a slash in front of the path.
    if (m_fullPath.isEmpty())
        return StorageReference(m_bucket, relative);
    // A path that normalises to nothing names this same object, and the early return avoids a
    // trailing slash.
    if (relative.isEmpty())
        return StorageReference(m_bucket, m_fullPath);
    return StorageReference(m_bucket, m_fullPath + QLatin1Char('/') + relative);
}

QCoro::Task<QString> StorageReference::getDownloadURL() const
{
    return downloadUrlOf(m_bucket, m_fullPath);
}

QCoro::Task<FullMetadata> StorageReference::getMetadata() const
{
    return metadataOf(m_bucket, m_fullPath);
}

QCoro::Task<void> StorageReference::remove() const
{
    return removeObject(m_bucket, m_fullPath, m_sourceUrl);
}

QCoro::Task<ListResult> StorageReference::listAll() const
{
    return listFolder(root(), m_bucket, m_fullPath);
}

} // namespace kv::cloud
