#include "features/photo_selection/data/datasources/photo_selection_remote_datasource.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/models/collection_names.h"
#include "core/utils/app_functions.h"
#include "core/utils/ended_on_worker.h"
#include "core/utils/worker.h"
#include "features/photo_selection/data/datasources/node_map_tree.h"
#include "core/models/map_reading.h"
#include "kavisto/channels/error_codes.h"

#include <QSet>

#include <exception>
#include <stdexcept>

namespace kv::photo_selection {
namespace {

namespace collections = core::collections;

const QString kRawFiles = QStringLiteral("rawFiles");
const QString kRemoteFiles = QStringLiteral("remoteFiles");

cloud::DocumentReference documentOf(const cloud::Firestore& firestore, const QString& projectId)
{
    return firestore.collection(collections::photoSelection).doc(projectId);
}

template <class List> ValueList mapsOf(const List& nodes)
{
    ValueList maps;
    maps.reserve(size_t(nodes.size()));
    for (const auto& node : nodes)
        maps.emplace_back(node.toMap());
    return maps;
}

template <class List> QSet<QString> idsOf(const List& nodes)
{
    QSet<QString> ids;
    for (const auto& node : nodes)
        ids.insert(node.id());
    return ids;
}

// Writes one tree field alone, leaving every other field of the document as it is.
void setTree(cloud::Transaction& transaction, const cloud::DocumentReference& ref, const QString& field, ValueList tree)
{
    transaction.set(ref, cloud::Fields{{Value(field), Value(std::move(tree))}}, cloud::SetOptions{.merge = true});
}

// The transaction handlers: each reads the document, changes one tree and writes it back.
QCoro::Task<bool> insertRawFiles(
    cloud::Transaction& transaction, cloud::DocumentReference ref, ValueList items, QString parentFolderId)
{
    const cloud::DocumentSnapshot snapshot = co_await transaction.get(ref);
    ValueList tree = node_maps::topLevel(snapshot.data(), kRawFiles);
    node_maps::insertIntoFolder(tree, items, parentFolderId);
    setTree(transaction, ref, kRawFiles, std::move(tree));
    co_return true;
}

QCoro::Task<bool> removeRawFiles(cloud::Transaction& transaction, cloud::DocumentReference ref, QSet<QString> ids)
{
    const cloud::DocumentSnapshot snapshot = co_await transaction.get(ref);
    if (!snapshot.exists() || snapshot.data().empty())
        co_return true;
    ValueList tree = node_maps::topLevel(snapshot.data(), kRawFiles);
    node_maps::removeObjects(tree, ids);
    transaction.update(ref, cloud::Fields{{Value(kRawFiles), Value(std::move(tree))}});
    co_return true;
}

ValueList mergedRemoteTree(cloud::DocumentSnapshot snapshot, ValueList nodes)
{
    ValueList tree = node_maps::topLevel(snapshot.data(), kRemoteFiles);
    node_maps::requireMapsThroughout(tree);
    // The batch's chains become one small tree first, so that each folder of the stored tree is
    // copied once per batch, not once per node: a shoot's folder holds thousands of entries.
    ValueList batch;
    for (const Value& node : nodes)
        node_maps::mergeNodeIntoList(node.toMap(), batch);
    for (const Value& node : batch)
        node_maps::mergeNodeIntoList(node.toMap(), tree);
    return tree;
}

ValueList prunedRemoteTree(cloud::DocumentSnapshot snapshot, QSet<QString> ids)
{
    ValueList tree = node_maps::topLevel(snapshot.data(), kRemoteFiles);
    node_maps::pruneNodes(tree, ids);
    return tree;
}

// A synced batch's merge walks the stored folders it enters, thousands of entries in a shoot's
// folder: it runs where large values end, as an un-sync's prune does, so that a sync's batches do
// not cost the UI thread in proportion to the tree.
QCoro::Task<bool> mergeRemoteFiles(cloud::Transaction& transaction, cloud::DocumentReference ref, ValueList nodes)
{
    // The uploaded tree alone: the raw tree is as large, and each batch of a sync reads again.
    cloud::DocumentSnapshot snapshot = co_await transaction.get(ref, {kRemoteFiles});
    ValueList tree
        = co_await core::onWorkerIn(core::largeValueThread(), &mergedRemoteTree, std::move(snapshot), std::move(nodes));
    setTree(transaction, ref, kRemoteFiles, std::move(tree));
    co_return true;
}

// An un-sync's prune walks the whole tree, tens of milliseconds for a season's project: it runs
// where large values end, and the document as read is let go there.
QCoro::Task<bool> pruneRemoteFiles(cloud::Transaction& transaction, cloud::DocumentReference ref, QSet<QString> ids)
{
    cloud::DocumentSnapshot snapshot = co_await transaction.get(ref);
    ValueList tree
        = co_await core::onWorkerIn(core::largeValueThread(), &prunedRemoteTree, std::move(snapshot), std::move(ids));
    setTree(transaction, ref, kRemoteFiles, std::move(tree));
    co_return true;
}

// Creates the document unless it exists: of overlapping first opens one creates it, the
// others find it made and read the same PIN.
QCoro::Task<void> createIfAbsent(cloud::DocumentReference ref, cloud::Fields fields)
{
    try {
        co_await ref.create(std::move(fields));
    } catch (const cloud::FirestoreException& error) {
        if (error.code() != error_code::alreadyExists)
            throw;
    }
}

core::FailurePtr failureFor(const QString& prefix, const char* logLabel = nullptr)
{
    const QString error = core::errorText(std::current_exception());
    if (logLabel)
        qCWarning(lcSelection).noquote() << QString::fromLatin1(logLabel) + error;
    return core::serverFailureOf(prefix, std::current_exception());
}

} // namespace

PhotoSelectionRemoteDatasource::PhotoSelectionRemoteDatasource()
    : m_firestore(cloud::Firestore::instance())
    , m_storage(cloud::Storage::instance())
    , m_uploadClaims(std::make_shared<raw_objects::UploadClaims>())
{
}

QCoro::Task<QString> PhotoSelectionRemoteDatasource::projectName(QString projectId)
{
    const cloud::Firestore firestore = m_firestore;
    const cloud::DocumentSnapshot project = co_await firestore.collection(collections::projects).doc(projectId).get();
    if (!project.exists())
        co_return QString();
    co_return core::map_reading::requireText(project.data(), "project", "name");
}

QCoro::Task<core::Result<PhotoSelectionProjectModel>> PhotoSelectionRemoteDatasource::getPhotoSelectionProject(
    QString projectId)
{
    const cloud::Firestore firestore = m_firestore;
    try {
        const cloud::DocumentReference ref = documentOf(firestore, projectId);
        cloud::DocumentSnapshot snapshot = co_await ref.get();
        if (!snapshot.exists()) {
            const QString pin = core::AppFunctions::generateProjectPIN();
            const QString name = co_await projectName(projectId);
            co_await createIfAbsent(ref,
                cloud::Fields{
                    {Value("id"), Value(projectId)}, {Value("pin"), Value(pin)}, {Value("name"), Value(name)}});
            snapshot = co_await ref.get();
            if (!snapshot.exists())
                throw std::runtime_error(
                    "the photo selection document of " + projectId.toStdString() + " is missing after its creation");
        }
        co_return PhotoSelectionProjectModel::fromMap(snapshot.data());
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to get project: "));
    }
}

QCoro::Task<core::Result<bool>> PhotoSelectionRemoteDatasource::createRawFileReferences(
    QString projectId, LocalObjectList items, QString parentFolderId)
{
    const cloud::Firestore firestore = m_firestore;
    try {
        co_return co_await firestore.runTransaction(
            insertRawFiles, documentOf(firestore, projectId), mapsOf(items), parentFolderId);
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to save raw files: "));
    }
}

QCoro::Task<core::Result<bool>> PhotoSelectionRemoteDatasource::deleteRawFileReferences(
    QString projectId, LocalObjectList items)
{
    const cloud::Firestore firestore = m_firestore;
    try {
        co_return co_await firestore.runTransaction(removeRawFiles, documentOf(firestore, projectId), idsOf(items));
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to delete raw files: "));
    }
}

QCoro::Task<core::Result<QStringList>> PhotoSelectionRemoteDatasource::uploadRawFiles(
    QString projectId, QList<RawUploadFile> files)
{
    const cloud::Storage storage = m_storage;
    const auto claims = m_uploadClaims;
    try {
        co_return co_await raw_objects::upload(storage, claims, projectId, std::move(files));
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to upload files: "));
    }
}

QCoro::Task<core::Result<bool>> PhotoSelectionRemoteDatasource::createRemoteFiles(
    QString projectId, RemoteObjectList nodes)
{
    const cloud::Firestore firestore = m_firestore;
    try {
        co_return co_await firestore.runTransaction(mergeRemoteFiles, documentOf(firestore, projectId), mapsOf(nodes));
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to create remote files: "), "createRemoteFiles error: ");
    }
}

QCoro::Task<core::Result<bool>> PhotoSelectionRemoteDatasource::deleteRemoteFile(
    QString projectId, RemoteObjectList nodes)
{
    const cloud::Firestore firestore = m_firestore;
    const cloud::Storage storage = m_storage;
    try {
        // The document first: should its write fail, every node still names a standing object.
        co_await firestore.runTransaction(pruneRemoteFiles, documentOf(firestore, projectId), idsOf(nodes));
        for (const RemoteObjectEntity& node : nodes)
            co_await raw_objects::removeObjectOf(storage, projectId, node);
        co_return true;
    } catch (...) {
        co_return failureFor(QStringLiteral("Failed to delete remote files: "), "deleteRemoteFile error: ");
    }
}

} // namespace kv::photo_selection
