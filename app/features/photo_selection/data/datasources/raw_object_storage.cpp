/*
 * Finds, stores and deletes the objects of a project's photos in file storage, using the node id
 * kept in each object's custom metadata to tell whose object stands at a path. An upload first
 * settles a target for each file, taking claims on the shared name paths so that overlapping calls
 * with the same claims do not pick one path for two nodes, and then sends the files that have no
 * object yet. The claims stay held until the whole call ends. A removal tries the node's URL first
 * and then paths built from its name and id, stopping at the first deletion and logging failures
 * instead of passing them on.
 */
#include "features/photo_selection/data/datasources/raw_object_storage.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/local_storage_service.h"
#include "features/photo_selection/data/datasources/content_type_sniffer.h"
#include "kavisto/channels/error_codes.h"

#include <QFileInfo>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kv::photo_selection::raw_objects {
namespace {

using core::LocalStorageService;

// A path part taken from a file or a node must be one plain segment.
void requireSegment(const QString& part, const char* what)
{
    if (!LocalStorageService::isSafeFolderName(part))
        throw std::invalid_argument(std::string(what) + " \"" + part.toStdString() + "\" is not a plain name");
}

// The claims one upload call holds, all given back when the call ends, however it ends.
class HeldClaims {
public:
    explicit HeldClaims(std::shared_ptr<UploadClaims> claims)
        : m_claims(std::move(claims))
    {
    }
    ~HeldClaims()
    {
        // A path claimed twice for one node is listed twice here, so the releases match the holder
        // count.
        for (const QString& path : m_paths)
            m_claims->release(path);
    }
    // A copy would list the same paths and release them a second time, ending claims that other
    // calls still hold.
    HeldClaims(const HeldClaims&) = delete;
    HeldClaims& operator=(const HeldClaims&) = delete;

    bool claim(const QString& path, const QString& nodeId)
    {
        // A refused path is not recorded, so the destructor never releases another call's claim.
        if (!m_claims->claim(path, nodeId))
            return false;
        m_paths << path;
        return true;
    }
    void release(const QString& path)
    {
        if (m_paths.removeOne(path))
            m_claims->release(path);
    }

private:
    // Shared ownership keeps the claims alive while an upload is suspended, even if the datasource
    // that started it is gone.
    std::shared_ptr<UploadClaims> m_claims;
    QStringList m_paths;
};

// None when no object stands at the reference.
QCoro::Task<std::optional<cloud::FullMetadata>> metadataAt(cloud::StorageReference ref)
{
    try {
        // Awaited inside the try, so that a failed request is caught here; errors other than a
        // missing object go on to the caller.
        co_return co_await ref.getMetadata();
    } catch (const cloud::StorageException& error) {
        if (error.code() != error_code::objectNotFound)
            throw;
    }
    co_return std::nullopt;
}

bool belongsTo(const cloud::FullMetadata& metadata, const QString& nodeId)
{
    return metadata.customMetadata.value(kNodeIdKey) == nodeId;
}

// Where a file's object stands already (its URL), or where the file is to go (its path).
struct Target {
    QString url;
    QString path;
};

// The task uses held after each suspension, so the caller must keep it alive until the task ends.
// Exactly one field of the result is filled.
QCoro::Task<Target> targetOf(cloud::Storage storage, HeldClaims* held, QString projectId, RawUploadFile file)
{
    const QString name = QFileInfo(file.localPath).fileName();
    requireSegment(name, "file name");
    requireSegment(file.nodeId, "node id");
    const QString primary = primaryPath(projectId, name);
    // Claimed before the first wait: otherwise two nodes with the same file name could both find
    // the path free and both write to it. For a.jpg of nodes n1 and n2 in project p, n1 gets
    // projects/p/a.jpg and n2, refused here, goes on to projects/p/n2/a.jpg.
    const bool primaryHeld = held->claim(primary, file.nodeId);
    if (primaryHeld) {
        const auto standing = co_await metadataAt(storage.ref(primary));
        if (!standing)
            co_return Target{{}, primary};
        if (belongsTo(*standing, file.nodeId))
            co_return Target{co_await storage.ref(primary).getDownloadURL(), {}};
        // The object standing here is not this node's, so the path is given back early and the
        // node's own path is used.
        held->release(primary);
    }
    const QString own = nodePath(projectId, file.nodeId, name);
    const auto standing = co_await metadataAt(storage.ref(own));
    if (standing && belongsTo(*standing, file.nodeId))
        co_return Target{co_await storage.ref(own).getDownloadURL(), {}};
    co_return Target{{}, own};
}

QCoro::Task<QString> uploadTo(cloud::Storage storage, QString path, RawUploadFile file)
{
    cloud::SettableMetadata metadata;
    metadata.contentType = contentTypeOfFile(file.localPath);
    // This entry is what lets a later upload recognise the object and reuse its URL, and a removal
    // confirm its owner.
    metadata.customMetadata.insert(kNodeIdKey, file.nodeId);
    const cloud::UploadTask task = storage.ref(path).putFile(file.localPath, metadata);
    const cloud::TaskSnapshot done = co_await task.result();
    co_return co_await done.ref.getDownloadURL();
}

QCoro::Task<bool> removeByUrl(cloud::Storage storage, QString projectId, RemoteObjectEntity node)
{
    try {
        const cloud::StorageReference ref = storage.refFromURL(node.url().value_or(QString()));
        if (!liesInProject(ref.fullPath(), projectId))
            throw std::invalid_argument("the URL names an object outside projects/" + projectId.toStdString() + "/");
        const cloud::FullMetadata metadata = co_await ref.getMetadata();
        const QString owner = metadata.customMetadata.value(kNodeIdKey);
        // An object without a stored node id is accepted here, since the node's own URL led to it;
        // the fallback paths are guesses by name and need an exact match.
        if (!owner.isEmpty() && owner != node.id())
            throw std::invalid_argument("the object belongs to another node");
        co_await ref.remove();
        qCDebug(lcSync).noquote() << "🗑️ Deleted storage by URL for " + node.name();
        co_return true;
    } catch (...) {
        // Any failure ends in false rather than an exception, which sends removeObjectOf on to the
        // fallback paths.
        qCWarning(lcSync).noquote() << "⚠️ Could not delete by URL for " + node.name() + ": "
                + core::errorText(std::current_exception()) + " (falling back)";
    }
    co_return false;
}

QCoro::Task<bool> removeIfOwned(cloud::Storage storage, QString path, QString nodeId)
{
    try {
        const cloud::StorageReference ref = storage.ref(path);
        const auto standing = co_await metadataAt(ref);
        // The throws in this block only reach the handler below, so a missing or foreign object is
        // logged and the next path is tried.
        if (!standing)
            throw std::runtime_error("no object there");
        if (!belongsTo(*standing, nodeId))
            throw std::runtime_error("the object there belongs to another node; left in place");
        co_await ref.remove();
        qCDebug(lcSync).noquote() << "🗑️ Deleted storage fallback path " + path;
        co_return true;
    } catch (...) {
        qCWarning(lcSync).noquote() << "⚠️ Fallback delete failed for " + path + ": "
                + core::errorText(std::current_exception());
    }
    co_return false;
}

std::vector<QString> fallbackPaths(const QString& projectId, const RemoteObjectEntity& node)
{
    requireSegment(node.name(), "node name");
    requireSegment(node.id(), "node id");
    // The path holding the node's id comes first, as the other two depend on the name alone and
    // may hold another node's object.
    return {nodePath(projectId, node.id(), node.name()), primaryPath(projectId, node.name()),
        primaryPath(projectId, QStringLiteral("compressed_") + node.name())};
}

} // namespace

QString primaryPath(const QString& projectId, const QString& name)
{
    return QStringLiteral("projects/") + projectId + QLatin1Char('/') + name;
}

QString nodePath(const QString& projectId, const QString& nodeId, const QString& name)
{
    return QStringLiteral("projects/") + projectId + QLatin1Char('/') + nodeId + QLatin1Char('/') + name;
}

bool liesInProject(const QString& objectPath, const QString& projectId)
{
    // The closing slash keeps project 12 from matching projects/123/a.jpg, and the size check
    // below rules out the bare folder path.
    const QString folder = QStringLiteral("projects/") + projectId + QLatin1Char('/');
    return LocalStorageService::isSafeFolderName(projectId) && objectPath.startsWith(folder)
        && objectPath.size() > folder.size();
}

bool UploadClaims::claim(const QString& path, const QString& nodeId)
{
    Claim& claim = m_claims[path];
    // The same node may claim a path repeatedly, each time adding a holder. A refusal happens only
    // when the entry already has holders, so it leaves no new entry behind.
    if (claim.holders > 0 && claim.nodeId != nodeId)
        return false;
    claim.nodeId = nodeId;
    ++claim.holders;
    return true;
}

void UploadClaims::release(const QString& path)
{
    const auto found = m_claims.find(path);
    // The entry goes with its last holder, which frees the path for another node; an unknown path
    // is ignored.
    if (found != m_claims.end() && --found->holders <= 0)
        m_claims.erase(found);
}

QCoro::Task<QStringList> upload(
    cloud::Storage storage, std::shared_ptr<UploadClaims> claims, QString projectId, QList<RawUploadFile> files)
{
    requireSegment(projectId, "project id");
    HeldClaims held(std::move(claims));
    QStringList urls;
    std::vector<std::pair<QString, RawUploadFile>> uploads;
    // Every target is settled before the first upload, so a file name or node id that is refused
    // throws before anything is stored. URLs of standing objects therefore come ahead of those of
    // new uploads.
    for (const RawUploadFile& file : files) {
        const Target target = co_await targetOf(storage, &held, projectId, file);
        if (target.path.isEmpty())
            urls << target.url;
        else
            uploads.emplace_back(target.path, file);
    }
    for (const auto& [path, file] : uploads)
        urls << co_await uploadTo(storage, path, file);
    co_return urls;
}

QCoro::Task<void> removeObjectOf(cloud::Storage storage, QString projectId, RemoteObjectEntity node)
{
    try {
        if (node.url() && !node.url()->isEmpty() && co_await removeByUrl(storage, projectId, node))
            co_return;
        // Building the paths throws for an unfit name or id; the handler below logs that, so a
        // caller looping over nodes carries on with the next one.
        for (const QString& path : fallbackPaths(projectId, node)) {
            if (co_await removeIfOwned(storage, path, node.id()))
                co_return;
        }
    } catch (...) {
        qCWarning(lcSync).noquote() << "⚠️ Unexpected error while deleting storage for " + node.name() + ": "
                + core::errorText(std::current_exception());
    }
}

} // namespace kv::photo_selection::raw_objects
