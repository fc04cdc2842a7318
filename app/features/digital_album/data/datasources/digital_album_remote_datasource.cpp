/*
 * Keeps albums, their pages and their shares in Firestore and deletes the stored files that go
 * with them. Methods that change an existing album copy the handles they need and pass a coroutine
 * to a queue keyed by album id, so changes made through that queue follow one another. A page or
 * share change reads the album in its turn, works out the new state and commits the album fields
 * and the related documents together. Failures of the store come back as a Result or are logged.
 * Code running in an album's turn must not queue for the same album and wait, as it would wait for
 * itself.
 */
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"

#include "core/cloud/transaction.h"
#include "core/cloud/value_fields.h"
#include "core/cloud/write_batch.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/services/image_upload_service.h"
#include "core/services/local_storage_service.h"
#include "core/services/pdf_generation_service.h"
#include "core/utils/app_functions.h"
#include "kavisto/channels/error_codes.h"

#include <QUuid>

#include <sodium.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace kv::digital_album {
namespace {

using core::DateTime;
using core::FailurePtr;
using core::Result;

const QString kAlbums = QStringLiteral("digital_albums");
// Names two places: the array field inside the album document and the collection of page documents
// below it. Reads choose between the two in buildStoredAlbum.
const QString kPages = QStringLiteral("pages");
const QString kShares = QStringLiteral("album_shares");
// The queue key of every share: shares run one at a time. No album id looks like it.
const QString kSharesTurn = QStringLiteral("#album_shares");
const QString kAlbumNotFound = QStringLiteral("Album not found");
constexpr int kPinDigits = 6;
// Must stay ten to the power of kPinDigits. A larger range would yield PINs with more digits than
// the padding expects, a smaller one would leave part of the six-digit space unused.
constexpr uint32_t kPinRange = 1000000;
constexpr int kPinDraws = 100;

cloud::DocumentReference albumDocument(const cloud::Firestore& firestore, const QString& albumId)
{
    return firestore.collection(kAlbums).doc(albumId);
}

cloud::CollectionReference pageDocuments(const cloud::Firestore& firestore, const QString& albumId)
{
    return albumDocument(firestore, albumId).collection(kPages);
}

QString newUuid()
{
    // Without braces the text has 36 characters, the length isUuid asks for; with braces it would
    // have 38 and deletion would leave the album's files in place.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isUuid(const QString& text)
{
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

FailurePtr caught(const QString& prefix)
{
    // Works only inside a catch block: std::current_exception() is null once the handler has been
    // left. Each operation passes its own prefix, so the log line tells which step failed.
    const QString error = core::errorText(std::current_exception());
    qCWarning(lcAlbum).noquote() << "❌ " + prefix + error;
    return core::serverFailureOf(prefix, std::current_exception());
}

// An album as a write reads it: the album, and the array's elements as stored when the album
// has no page documents yet.
struct StoredAlbum {
    DigitalAlbumModel album;
    // Keeps the raw elements rather than parsed pages, so that copying them into page documents
    // carries over fields the page model may not know. Empty when page documents exist and also
    // when the album has no pages at all; in both cases there is nothing to copy.
    std::optional<ValueList> arrayOnly;
};

StoredAlbum buildStoredAlbum(const cloud::DocumentSnapshot& document, const cloud::QuerySnapshot& pageDocs)
{
    // A single page document is enough to make the array irrelevant, even if the array lists more
    // pages. Code that creates the first page document must therefore create those for the array's
    // pages in the same commit.
    if (!pageDocs.empty()) {
        QList<AlbumPageEntity> pages;
        pages.reserve(pageDocs.size());
        for (const cloud::DocumentSnapshot& page : pageDocs.docs())
            pages.append(AlbumPageModel::fromMap(page.data()));
        return {DigitalAlbumModel::fromDocument(document.data(), makePages(std::move(pages))), std::nullopt};
    }
    AlbumPages pages = DigitalAlbumModel::pagesOfArray(document.data());
    std::optional<ValueList> arrayOnly;
    if (!pages->isEmpty())
        arrayOnly = cloud::fieldValue(document.data(), kPages).toList();
    return {DigitalAlbumModel::fromDocument(document.data(), std::move(pages)), std::move(arrayOnly)};
}

// None when the album document does not exist; throws what the store or the reading throws.
QCoro::Task<std::optional<StoredAlbum>> readStoredAlbum(cloud::Firestore firestore, QString albumId)
{
    const cloud::DocumentSnapshot document = co_await albumDocument(firestore, albumId).get();
    if (!document.exists())
        co_return std::nullopt;
    // The page order comes from this query, since buildStoredAlbum keeps the documents as they
    // arrive. Firestore leaves documents without the sorted field out of such a result, so a page
    // document needs an order value to be seen here.
    const cloud::QuerySnapshot pages = co_await pageDocuments(firestore, albumId).orderBy(QStringLiteral("order")).get();
    co_return buildStoredAlbum(document, pages);
}

// With the failures of getAlbum.
QCoro::Task<Result<StoredAlbum>> readAlbumForWrite(cloud::Firestore firestore, QString albumId)
{
    // Turns the three outcomes of a read into a Result: a missing album gives the plain not-found
    // failure, an exception gives a logged failure with the prefix, anything else the album.
    // Callers only need to test isFailure and pass the failure on.
    try {
        std::optional<StoredAlbum> stored = co_await readStoredAlbum(firestore, albumId);
        if (!stored)
            co_return core::makeServerFailure(kAlbumNotFound);
        co_return std::move(*stored);
    } catch (...) {
        co_return caught(QStringLiteral("Failed to get digital album: "));
    }
}

// A write of a page or share document that goes with an album change.
struct PendingWrite {
    enum class Kind { set, update, remove };
    Kind kind;
    cloud::DocumentReference target;
    // Stays empty for a removal, which needs only the target.
    cloud::Fields data;
};

// Checks that the album still exists, applies the writes and updates only the given album
// fields. Runs inside a transaction: everything takes effect together or nothing does.
QCoro::Task<void> commitAlbumChange(cloud::Transaction& transaction, cloud::DocumentReference album,
                                    cloud::Fields albumFields, std::vector<PendingWrite> writes)
{
    // The read comes first because a Firestore transaction must do its reads before its writes. It
    // also ties the change to the album's existence: if the album was deleted after the turn read
    // it, the throw ends the transaction and no page or share document is left without an album.
    const cloud::DocumentSnapshot stored = co_await transaction.get(album);
    if (!stored.exists())
        throw core::AppException(kAlbumNotFound);
    for (const PendingWrite& write : writes) {
        switch (write.kind) {
        case PendingWrite::Kind::set:
            transaction.set(write.target, write.data);
            break;
        case PendingWrite::Kind::update:
            transaction.update(write.target, write.data);
            break;
        case PendingWrite::Kind::remove:
            transaction.remove(write.target);
            break;
        }
    }
    // An update leaves the fields that are not named as they are, so a page change does not touch
    // the name, the status or the share data. The helpers below therefore list exactly what each
    // kind of change may alter.
    transaction.update(album, std::move(albumFields));
}

QCoro::Task<void> commitInTransaction(cloud::Firestore firestore, QString albumId, cloud::Fields albumFields,
                                      std::vector<PendingWrite> writes = {})
{
    // The arguments are moved in and commitAlbumChange takes them by value, so they live in its
    // coroutine frame for as long as the transaction is suspended.
    co_await firestore.runTransaction(&commitAlbumChange, albumDocument(firestore, albumId), std::move(albumFields),
                                      std::move(writes));
}

// After a page change the array keeps the first pages only.
cloud::Fields pageChangeFields(const QList<AlbumPageEntity>& pages, const DateTime& updatedAt)
{
    // Pages beyond the preview survive only as page documents, so the given list must be the
    // complete new page list and the missing documents must be written in the same commit.
    return cloud::makeFields({{kPages, Value(pageMaps(pages, kStoredPagesPreview))},
                              {QStringLiteral("updatedAt"), Value(updatedAt.toIsoString())}});
}

// A status change writes every page into the array, as a whole-album write does.
cloud::Fields statusFields(AlbumStatus status, const QList<AlbumPageEntity>& pages, const DateTime& updatedAt)
{
    // The array may not be shortened here. A status change creates no page documents, so for an
    // album whose pages are still only in the array, a cut to the first pages would lose the rest.
    return cloud::makeFields({{QStringLiteral("status"), Value(albumStatusName(status))},
                              {kPages, Value(pageMaps(pages))},
                              {QStringLiteral("updatedAt"), Value(updatedAt.toIsoString())}});
}

// ---- page additions, reorders and removals ----

// The id of a page as the album's array stores it.
QString arrayPageId(const Value& element)
{
    // An element that is no map and a map without a text id both end as an empty optional and then
    // as an exception. Callers collect the ids before they commit, so one bad element stops the
    // whole change with nothing written.
    const std::optional<QString> id =
        element.isMap() ? cloud::fieldString(element.toMap(), QStringLiteral("id")) : std::nullopt;
    if (!id)
        throw std::invalid_argument("a stored page has no text id");
    return *id;
}

// Writes the pages that are still only in the album's array into page documents, leaving out
// the page with `leftOut`. A page change must take them along: once one page document exists,
// reads no longer look at the array, which holds only the first pages after any page change.
void takeArrayPagesAlong(std::vector<PendingWrite>& writes, const cloud::Firestore& firestore, const QString& albumId,
                         const StoredAlbum& stored, const QString& leftOut = {})
{
    // With page documents already present arrayOnly is empty and the loop does nothing. For an
    // array of pages a, b and c and leftOut b, it adds set writes for a and c. Each page keeps its
    // id as the document id, so later updates and removals find it.
    for (const Value& element : stored.arrayOnly.value_or(ValueList{})) {
        const QString id = arrayPageId(element);
        if (id != leftOut)
            writes.push_back({PendingWrite::Kind::set, pageDocuments(firestore, albumId).doc(id), element.toMap()});
    }
}

QCoro::Task<Result<DigitalAlbumModel>> addPageInTurn(cloud::Firestore firestore, NewAlbumPage page, AlbumCheck check)
{
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, page.albumId);
    if (read.isFailure())
        co_return read.failure();
    const StoredAlbum& stored = read.value();
    // The check sees the album as read in this turn, so no other change from the same queue can
    // slip in between the check and the write. A refusal is returned unchanged, without a log line
    // or a prefix, and nothing has been written at that point.
    if (check) {
        if (FailurePtr refused = check(stored.album))
            co_return refused;
    }
    try {
        const AlbumPageModel added{.id = newUuid(),
                                   .imageUrl = page.imageUrl,
                                   .thumbnailUrl = page.thumbnailUrl,
                                   .order = page.order,
                                   .fileName = page.fileName,
                                   .fileSizeBytes = page.fileSizeBytes,
                                   .uploadedAt = DateTime::now()};
        QList<AlbumPageEntity> pages = stored.album.pageList();
        pages.append(added);
        std::vector<PendingWrite> writes;
        // Goes before the new page's own write. For an album with three array pages the commit
        // then holds four page documents; without this step it would hold one, and the next read
        // would show an album with a single page.
        takeArrayPagesAlong(writes, firestore, page.albumId, stored);
        writes.push_back({PendingWrite::Kind::set, pageDocuments(firestore, page.albumId).doc(added.id), added.toMap()});
        const DateTime now = DateTime::now();
        // The fields are built from the page list before it is moved into the returned album. The
        // same time goes into the store and into the result, so the caller's copy agrees with what
        // was written.
        co_await commitInTransaction(firestore, page.albumId, pageChangeFields(pages, now), std::move(writes));
        co_return stored.album.copyWith({.pages = makePages(std::move(pages)), .updatedAt = now});
    } catch (...) {
        co_return caught(QStringLiteral("Failed to add page: "));
    }
}

QCoro::Task<Result<DigitalAlbumModel>> reorderInTurn(cloud::Firestore firestore, QString albumId, QStringList pageIds)
{
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, albumId);
    if (read.isFailure())
        co_return read.failure();
    try {
        // Refers into the result held by this coroutine's frame, so it stays valid across the
        // awaits below.
        const DigitalAlbumModel& album = read.value().album;
        QList<AlbumPageEntity> reordered;
        std::vector<PendingWrite> writes;
        // The position in pageIds becomes the page's order, counted from 0: for the ids c, a, b
        // page c gets 0, a gets 1 and b gets 2.
        for (qsizetype i = 0; i < pageIds.size(); ++i) {
            const auto& pages = album.pageList();
            const auto found = std::find_if(pages.begin(), pages.end(),
                                            [&](const AlbumPageEntity& p) { return p.id == pageIds[i]; });
            // An unknown id ends the call while the writes are still only collected, so the stored
            // order stays entirely as it was.
            if (found == pages.end())
                co_return core::makeServerFailure(QStringLiteral("Page not found: ") + pageIds[i]);
            AlbumPageEntity moved = *found;
            moved.order = i;
            reordered.append(moved);
            // Changes the order alone; the page document's image, file name and other fields are
            // left as stored.
            writes.push_back({PendingWrite::Kind::update, pageDocuments(firestore, albumId).doc(moved.id),
                              cloud::makeFields({{QStringLiteral("order"), Value(int64_t(i))}})});
        }
        const DateTime now = DateTime::now();
        co_await commitInTransaction(firestore, albumId, pageChangeFields(reordered, now), std::move(writes));
        co_return album.copyWith({.pages = makePages(std::move(reordered)), .updatedAt = now});
    } catch (...) {
        co_return caught(QStringLiteral("Failed to reorder pages: "));
    }
}

// Deletes one file of a page when our URL names an object in the album's folder; a file that is
// already gone counts as deleted. Never throws: a failure is only logged.
QCoro::Task<void> deleteAlbumFile(cloud::Storage storage, QString albumFolder, QString downloadUrl)
{
    std::optional<cloud::StorageReference> file;
    try {
        file = storage.refFromURL(downloadUrl);
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Warning: Failed to delete files from storage: " + core::errorText(std::current_exception());
        co_return;
    }
    // The folder check protects files that the album merely refers to. The album's own files lie
    // under its folder and go with the page; a file outside it may still be used elsewhere, so it
    // stays and only the reference disappears.
    if (!file->fullPath().startsWith(albumFolder)) {
        // Pages handed over from the photo selection point at the project's own files.
        qCInfo(lcAlbum).noquote() << "Keeping " + file->fullPath() + ": it lies outside the album's folder";
        co_return;
    }
    try {
        co_await file->remove();
    } catch (const cloud::StorageException& error) {
        // An object that is already gone is the state wanted here, so this one code is passed over
        // without a warning.
        if (error.code() != error_code::objectNotFound)
            qCWarning(lcAlbum).noquote() << "Warning: Failed to delete files from storage: " + error.toString();
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Warning: Failed to delete files from storage: " + core::errorText(std::current_exception());
    }
}

QCoro::Task<Result<DigitalAlbumModel>> removePageInTurn(cloud::Firestore firestore, cloud::Storage storage,
                                                        QString albumId, QString pageId)
{
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, albumId);
    if (read.isFailure())
        co_return read.failure();
    try {
        const DigitalAlbumModel& album = read.value().album;
        const auto& pages = album.pageList();
        const auto found = std::find_if(pages.begin(), pages.end(), [&](const AlbumPageEntity& p) { return p.id == pageId; });
        if (found == pages.end())
            throw core::AppException(QStringLiteral("Page not found: ") + pageId);
        // A copy, because its URLs are needed after the commit, when the page is no longer part of
        // the remaining list.
        const AlbumPageEntity removed = *found;
        QList<AlbumPageEntity> remaining = pages;
        remaining.removeIf([&](const AlbumPageEntity& p) { return p.id == pageId; });
        std::vector<PendingWrite> writes;
        // The removed page is left out, otherwise the commit would carry both a set and a removal
        // for the same document.
        takeArrayPagesAlong(writes, firestore, albumId, read.value(), pageId);
        // Queued even when the page was stored only in the array. Firestore accepts the deletion
        // of a document that does not exist, so both forms of storage need no separate path.
        writes.push_back({PendingWrite::Kind::remove, pageDocuments(firestore, albumId).doc(pageId), {}});
        const DateTime now = DateTime::now();
        co_await commitInTransaction(firestore, albumId, pageChangeFields(remaining, now), std::move(writes));
        // Files are deleted only after the commit. If the commit fails, the page is still stored
        // and its images are still there; in the other order it could point at deleted files. A
        // failed file deletion is only logged and the removal still counts as done.
        const QString folder = core::ImageUploadService::albumFolder(album.projectId, albumId);
        if (!removed.imageUrl.isEmpty())
            co_await deleteAlbumFile(storage, folder, removed.imageUrl);
        // Handed-over pages carry the image's URL as their thumbnail: one deletion is enough.
        if (removed.thumbnailUrl && !removed.thumbnailUrl->isEmpty() && *removed.thumbnailUrl != removed.imageUrl)
            co_await deleteAlbumFile(storage, folder, *removed.thumbnailUrl);
        co_return album.copyWith({.pages = makePages(std::move(remaining)), .updatedAt = now});
    } catch (...) {
        co_return caught(QStringLiteral("Failed to remove page: "));
    }
}

QCoro::Task<Result<DigitalAlbumModel>> updateInTurn(cloud::Firestore firestore, DigitalAlbumModel album)
{
    try {
        const DigitalAlbumModel written = album.copyWith({.updatedAt = DateTime::now()});
        // Writes what the album's own map contains, without reading the stored state first, so the
        // caller's copy replaces those fields. Page documents are not touched. A Firestore update
        // fails for a document that does not exist, so a deleted album is not brought back by this
        // call.
        co_await albumDocument(firestore, album.id).update(written.toMap());
        co_return written;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to update digital album: "));
    }
}

QCoro::Task<void> migrateInTurn(cloud::Firestore firestore, QString albumId)
{
    try {
        const cloud::DocumentSnapshot document = co_await albumDocument(firestore, albumId).get();
        if (!document.exists()) {
            qCWarning(lcAlbum).noquote() << "Album to migrate not found: " + albumId;
            co_return;
        }
        const Value array = cloud::fieldValue(document.data(), kPages);
        if (!array.isList() || array.toList().empty())
            co_return;
        // Looks again although the list saw no page documents, because a page change queued
        // earlier may have created them in the meantime. Copying the array then could bring back a
        // removed page or overwrite a newer order.
        const cloud::QuerySnapshot existing = co_await pageDocuments(firestore, albumId).get();
        if (!existing.empty())
            co_return;
        // The copies go in as one batch since a partial copy would be harmful: if only two of five
        // pages got documents, reads would follow those two and no longer look at the array. The
        // array itself stays as it is.
        cloud::WriteBatch batch = firestore.batch();
        for (const Value& element : array.toList())
            batch.set(pageDocuments(firestore, albumId).doc(arrayPageId(element)), element.toMap());
        co_await batch.commit();
        qCInfo(lcAlbum).noquote() << "📦 Moved " + QString::number(array.toList().size()) + " pages of album " + albumId
                                 + " into page documents";
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Failed to migrate album pages: " + core::errorText(std::current_exception());
    }
}

// ---- generation ----

core::AlbumPdfContent pdfContentOf(const DigitalAlbumModel& album)
{
    core::AlbumPdfContent content{.albumId = album.id, .name = album.name, .description = album.description, .pages = {}};
    // The order is handed on with each page; nothing is sorted here.
    for (const AlbumPageEntity& page : album.pageList())
        content.pages.append({.id = page.id, .imageUrl = page.imageUrl, .order = page.order});
    return content;
}

// Counts the running generations of one album while it lives.
class GenerationMark {
public:
    GenerationMark(std::shared_ptr<QHash<QString, int>> running, QString albumId)
        : m_running(std::move(running)), m_albumId(std::move(albumId))
    {
        // A count and not a flag, since two runs for one album can overlap: it goes 1, 2, back to
        // 1 when the first ends, and is removed at 0. A flag would be cleared by the first run
        // while the second is still at work.
        ++(*m_running)[m_albumId];
    }
    ~GenerationMark()
    {
        // Dropping the entry at zero keeps the table from growing with every album ever generated.
        if (--(*m_running)[m_albumId] <= 0)
            m_running->remove(m_albumId);
    }
    GenerationMark(const GenerationMark&) = delete;
    GenerationMark& operator=(const GenerationMark&) = delete;

private:
    // Shared with the datasource, so the table still exists for the destructor if a run outlives
    // the object that started it.
    std::shared_ptr<QHash<QString, int>> m_running;
    QString m_albumId;
};

// Reads the album and stores it as generating; a failed status write does not stop the run.
QCoro::Task<Result<DigitalAlbumModel>> startGenerationInTurn(cloud::Firestore firestore, QString albumId)
{
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, albumId);
    if (read.isFailure())
        co_return read.failure();
    // Returned with the status it had before this step. generate passes that status on, so that a
    // failed run can put it back; returning the new status would lose it.
    const DigitalAlbumModel album = read.value().album;
    try {
        co_await commitInTransaction(firestore, albumId,
                                     statusFields(AlbumStatus::generating, album.pageList(), DateTime::now()));
    } catch (...) {
        qCWarning(lcAlbum).noquote() << "Could not store the generating status: " + core::errorText(std::current_exception());
    }
    co_return album;
}

QCoro::Task<Result<DigitalAlbumModel>> finishGenerationInTurn(cloud::Firestore firestore, QString albumId,
                                                              AlbumStatus statusRead, QString pdfUrl,
                                                              std::exception_ptr pdfError)
{
    if (pdfError) {
        // An album read as shared or ready gets that status back. One read as generating, for
        // instance from a run that never finished, becomes a draft, as restoring the old value
        // would leave it marked as generating with nothing running.
        const AlbumStatus restored = statusRead == AlbumStatus::generating ? AlbumStatus::draft : statusRead;
        try {
            // The album is read again because pages may have changed while the PDF was built;
            // writing the earlier list would undo that in the array. If the album is gone, there
            // is no status to restore. Trouble in this block is logged only, so the caller still
            // gets the PDF's own error.
            const std::optional<StoredAlbum> fresh = co_await readStoredAlbum(firestore, albumId);
            if (fresh)
                co_await commitInTransaction(firestore, albumId, statusFields(restored, fresh->album.pageList(), DateTime::now()));
        } catch (...) {
            qCWarning(lcAlbum).noquote() << "Could not restore the album's status: " + core::errorText(std::current_exception());
        }
        const QString message = QStringLiteral("Failed to generate PDF: ") + core::errorText(pdfError);
        qCWarning(lcAlbum).noquote() << "❌ " + message;
        co_return core::makeServerFailure(message);
    }
    try {
        // A fresh read for the same reason as in the failure branch. An album deleted during the
        // run ends as a failure here, even though the PDF was built.
        const std::optional<StoredAlbum> fresh = co_await readStoredAlbum(firestore, albumId);
        if (!fresh)
            throw core::AppException(kAlbumNotFound);
        const DateTime now = DateTime::now();
        const DigitalAlbumModel ready =
            fresh->album.copyWith({.pdfUrl = pdfUrl, .status = AlbumStatus::ready, .updatedAt = now});
        cloud::Fields fields = statusFields(AlbumStatus::ready, ready.pageList(), now);
        // Added to the status fields so that the ready status and the link appear in the same
        // commit; a reader never sees ready from this run without its link.
        fields.emplace_back(Value(QStringLiteral("pdfUrl")), Value(pdfUrl));
        co_await commitInTransaction(firestore, albumId, std::move(fields));
        co_return ready;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to update digital album: "));
    }
}

QCoro::Task<Result<DigitalAlbumModel>> generate(cloud::Firestore firestore, std::shared_ptr<core::KeyedSerialQueue> writes,
                                                std::shared_ptr<QHash<QString, int>> running, QString albumId,
                                                core::Sleep pdfSleep)
{
    // Lives in the coroutine frame, so the count drops on every way out, the early return
    // included. A QCoro task starts running when it is called, which means the album already
    // counts as running when the caller gets its task back.
    const GenerationMark mark(std::move(running), albumId);
    // The lambda is no coroutine itself: it calls one and passes the captures by value. A
    // coroutine lambda would keep reading its captures after a suspension, when the lambda object
    // may be gone.
    Result<DigitalAlbumModel> read =
        co_await writes->run(albumId, [firestore, albumId] { return startGenerationInTurn(firestore, albumId); });
    if (read.isFailure())
        co_return read.failure();
    const DigitalAlbumModel album = read.value();
    // The PDF is built outside the album's turn: other writes of the album go on meanwhile.
    QString pdfUrl;
    // C++ does not allow co_await inside a catch block, so the error is kept here and dealt with
    // in the second turn.
    std::exception_ptr pdfError;
    try {
        // Works from the pages read in the first turn. A page added while this runs is missing
        // from the PDF but stays in the album, as the finishing turn reads the pages anew.
        pdfUrl = co_await core::PdfGenerationService::generateAlbumPdf(pdfContentOf(album), album.projectId, pdfSleep);
    } catch (...) {
        pdfError = std::current_exception();
    }
    co_return co_await writes->run(albumId, [firestore, albumId, status = album.status, pdfUrl, pdfError] {
        return finishGenerationInTurn(firestore, albumId, status, pdfUrl, pdfError);
    });
}

// ---- shares ----

QString drawPin()
{
    // Returns 0 on the first start, 1 when libsodium is already running and a negative value on
    // failure, so calling it before each draw is fine.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    // randombytes_uniform gives an evenly spread number from 0 to 999999. It is padded on the left
    // to six digits: 4217 becomes 004217 and 0 becomes 000000. The PIN has to stay text, as a
    // number would lose the leading zeros.
    return QStringLiteral("%1").arg(randombytes_uniform(kPinRange), kPinDigits, 10, QLatin1Char('0'));
}

// A PIN that no active share holds.
QCoro::Task<QString> unusedPin(cloud::Firestore firestore)
{
    // The limit keeps the search from running forever when PINs grow scarce. With 1,000 active
    // shares a draw hits a taken PIN once in 1,000 tries; even with 900,000 taken, 100 misses in a
    // row have a chance of about 0.003 percent.
    for (int draw = 0; draw < kPinDraws; ++draw) {
        const QString pin = drawPin();
        const cloud::QuerySnapshot holders = co_await firestore.collection(kShares)
                                                 .where(QStringLiteral("sharePin"), Value(pin))
                                                 .where(QStringLiteral("isActive"), Value(true))
                                                 .limit(1)
                                                 .get();
        if (holders.empty())
            co_return pin;
    }
    throw core::AppException(QStringLiteral("No free share PIN found"));
}

QCoro::Task<cloud::QuerySnapshot> activeSharesOf(cloud::Firestore firestore, QString albumId)
{
    co_return co_await firestore.collection(kShares)
        .where(QStringLiteral("albumId"), Value(albumId))
        .where(QStringLiteral("isActive"), Value(true))
        .get();
}

cloud::Fields inactive()
{
    return cloud::makeFields({{QStringLiteral("isActive"), Value(false)}});
}

QCoro::Task<Result<AlbumShareModel>> shareInTurn(cloud::Firestore firestore, QString albumId)
{
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, albumId);
    if (read.isFailure())
        co_return read.failure();
    try {
        const DigitalAlbumModel& album = read.value().album;
        // The search and the commit below are separate steps. They depend on shares running one at
        // a time in the queue; otherwise two albums could both find the same PIN free before
        // either had stored it.
        const QString pin = co_await unusedPin(firestore);
        const DateTime now = DateTime::now();
        const AlbumShareModel share{.albumId = albumId,
                                    .shareUrl = core::AppConfig::generateShareUrl(pin),
                                    .sharePin = pin,
                                    .createdAt = now,
                                    .expiresAt = std::nullopt,
                                    .isActive = true,
                                    .viewCount = 0};
        std::vector<PendingWrite> writes;
        // The album's earlier active shares are switched off in the same commit that adds the new
        // one. If the commit fails the old PIN keeps working; if it succeeds the old one stops as
        // the new one starts. The old records remain, merely inactive.
        const cloud::QuerySnapshot earlier = co_await activeSharesOf(firestore, albumId);
        for (const cloud::DocumentSnapshot& record : earlier.docs())
            writes.push_back({PendingWrite::Kind::update, record.reference(), inactive()});
        writes.push_back({PendingWrite::Kind::set, firestore.collection(kShares).doc(newUuid()), share.toMap()});
        cloud::Fields fields = statusFields(AlbumStatus::shared, album.pageList(), now);
        // The link and the PIN are stored on the album as well as in the share record, so reading
        // the album is enough to show them.
        fields.emplace_back(Value(QStringLiteral("shareUrl")), Value(share.shareUrl));
        fields.emplace_back(Value(QStringLiteral("sharePin")), Value(share.sharePin));
        co_await commitInTransaction(firestore, albumId, std::move(fields), std::move(writes));
        co_return share;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to create share: "));
    }
}

// ---- deletion ----

void logFailure(const QString& what)
{
    // Like caught, this has to be called from within a catch block, where the current exception is
    // still set.
    qCWarning(lcAlbum).noquote() << what + core::errorText(std::current_exception());
}

// Removes everything under the folder: its files, its sub-folders' contents, then the paths
// themselves. Never throws; each failure is logged and the next item is tried.
QCoro::Task<void> deleteFolderContents(cloud::Storage storage, QString path)
{
    // Declared outside the try block because the awaits that use the listing follow later. If
    // listing fails, this folder is given up, but the caller goes on with its next one.
    cloud::ListResult listed;
    try {
        listed = co_await storage.ref(path).listAll();
    } catch (...) {
        logFailure(QStringLiteral("Failed to delete folder contents for ") + path + QStringLiteral(": "));
        co_return;
    }
    for (const cloud::StorageReference& file : listed.items) {
        try {
            co_await file.remove();
        } catch (...) {
            logFailure(QStringLiteral("Failed to delete file ") + file.fullPath() + QStringLiteral(": "));
        }
    }
    // Each sub-folder is emptied by the same function before the path itself is tried, so any
    // depth is covered.
    for (const cloud::StorageReference& folder : listed.prefixes)
        co_await deleteFolderContents(storage, folder.fullPath());
    try {
        // A folder is no object of its own here; should one stand at the path, it goes too.
        co_await storage.ref(path).remove();
    } catch (const cloud::StorageException& error) {
        if (error.code() != error_code::objectNotFound)
            qCWarning(lcAlbum).noquote() << "Failed to delete folder " + path + ": " + error.toString();
    } catch (...) {
        logFailure(QStringLiteral("Failed to delete folder ") + path + QStringLiteral(": "));
    }
}

QCoro::Task<void> deletePdfFiles(cloud::Storage storage, QString folder)
{
    cloud::ListResult listed;
    try {
        listed = co_await storage.ref(folder).listAll();
    } catch (...) {
        logFailure(QStringLiteral("Failed to delete PDF files: "));
        co_return;
    }
    for (const cloud::StorageReference& file : listed.items) {
        // Looks at the files directly in the folder and leaves sub-folders alone. The comparison
        // is case-sensitive, so a name ending in .PDF is skipped here.
        if (!file.name().endsWith(QLatin1String(".pdf")))
            continue;
        try {
            co_await file.remove();
        } catch (...) {
            logFailure(QStringLiteral("Failed to delete PDF file ") + file.fullPath() + QStringLiteral(": "));
        }
    }
}

QCoro::Task<void> deleteAlbumFiles(cloud::Storage storage, QString albumId, QString projectId)
{
    QString folder = core::ImageUploadService::albumFolder(projectId, albumId);
    // Drops the path's last character so that the sub-folder names below can be joined with their
    // own slash.
    folder.chop(1);
    co_await deleteFolderContents(storage, folder + QStringLiteral("/pages"));
    co_await deleteFolderContents(storage, folder + QStringLiteral("/thumbnails"));
    co_await deletePdfFiles(storage, folder);
    // Runs last over the whole folder, picking up files that belong to none of the groups above
    // and giving those whose deletion failed a second try.
    co_await deleteFolderContents(storage, folder);
}

QCoro::Task<Result<bool>> deleteInTurn(cloud::Firestore firestore, cloud::Storage storage, QString albumId)
{
    // Read before the album document is removed, since that document is what tells the project,
    // and the project is part of the file path. Without it the files cannot be located.
    std::optional<QString> projectId;
    try {
        const std::optional<StoredAlbum> stored = co_await readStoredAlbum(firestore, albumId);
        // A missing album does not end the call: page documents and active shares that still carry
        // its id are cleared all the same. A read that fails does end it, before anything has been
        // changed.
        if (stored)
            projectId = stored->album.projectId;
        else
            qCWarning(lcAlbum).noquote() << "Failed to get album data for deletion: " + kAlbumNotFound;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to delete digital album: "));
    }
    try {
        const cloud::QuerySnapshot shares = co_await activeSharesOf(firestore, albumId);
        const cloud::QuerySnapshot pages = co_await pageDocuments(firestore, albumId).get();
        // The album, its page documents and its shares change together: an album with three pages
        // and one active share makes five writes. Shares are switched off and not removed. The
        // files follow after the commit, so a failed commit leaves the album whole, images
        // included.
        cloud::WriteBatch batch = firestore.batch();
        batch.remove(albumDocument(firestore, albumId));
        // Left behind, the page documents would point at images deleted below.
        for (const cloud::DocumentSnapshot& page : pages.docs())
            batch.remove(page.reference());
        for (const cloud::DocumentSnapshot& record : shares.docs())
            batch.update(record.reference(), inactive());
        co_await batch.commit();
    } catch (...) {
        co_return caught(QStringLiteral("Failed to delete digital album: "));
    }
    if (!projectId) {
        qCWarning(lcAlbum).noquote() << "Warning: Could not delete album files - projectId not available";
    } else if (!core::LocalStorageService::isSafeFolderName(*projectId) || !isUuid(albumId)) {
        qCWarning(lcAlbum).noquote() << "Warning: Not deleting album files: the project or album id is no plain name";
    } else {
        co_await deleteAlbumFiles(storage, albumId, *projectId);
    }
    qCInfo(lcAlbum).noquote() << "🗑️ Album deleted: " + albumId;
    // Reports that the documents are gone. It is also true when files were skipped or could not be
    // deleted, which shows only in the log.
    co_return true;
}

} // namespace

DigitalAlbumRemoteDatasource::DigitalAlbumRemoteDatasource()
    : DigitalAlbumRemoteDatasource(cloud::Firestore::instance(), cloud::Storage::instance())
{
}

DigitalAlbumRemoteDatasource::DigitalAlbumRemoteDatasource(cloud::Firestore firestore, cloud::Storage storage,
                                                           core::Sleep pdfSleep)
    : m_firestore(std::move(firestore))
    , m_storage(std::move(storage))
    , m_pdfSleep(std::move(pdfSleep))
{
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::getAlbum(QString albumId)
{
    // Copied before the first await, so the coroutine does not reach back to the datasource after
    // a suspension. The other coroutine methods do the same.
    const cloud::Firestore firestore = m_firestore;
    Result<StoredAlbum> read = co_await readAlbumForWrite(firestore, albumId);
    if (read.isFailure())
        co_return read.failure();
    co_return read.value().album;
}

QCoro::Task<Result<AlbumList>> DigitalAlbumRemoteDatasource::getAlbumsByProject(QString projectId)
{
    const cloud::Firestore firestore = m_firestore;
    const std::shared_ptr<core::KeyedSerialQueue> writes = m_writes;
    try {
        const cloud::QuerySnapshot found =
            co_await firestore.collection(kAlbums).where(QStringLiteral("projectId"), Value(projectId)).get();
        AlbumList albums;
        albums.reserve(found.size());
        for (const cloud::DocumentSnapshot& document : found.docs()) {
            // One query per album, each awaited before the next, so the time grows with the number
            // of albums. An exception for one album fails the whole list.
            const cloud::QuerySnapshot pages =
                co_await document.reference().collection(kPages).orderBy(QStringLiteral("order")).get();
            StoredAlbum stored = buildStoredAlbum(document, pages);
            if (stored.arrayOnly) {
                const QString albumId = document.id();
                // Not awaited: the list does not wait for the copy.
                writes->run(albumId, [firestore, albumId] { return migrateInTurn(firestore, albumId); });
            }
            albums.append(std::move(stored.album));
        }
        co_return albums;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to get albums: "));
    }
}

QCoro::Task<void> DigitalAlbumRemoteDatasource::migrateAlbumPagesToSubcollection(QString albumId)
{
    const cloud::Firestore firestore = m_firestore;
    // This returns the queue's task directly; the lambda holds copies and not the datasource
    // itself.
    return m_writes->run(albumId, [firestore, albumId] { return migrateInTurn(firestore, albumId); });
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::createAlbum(QString projectId, QString name,
                                                                                 std::optional<QString> description)
{
    const cloud::Firestore firestore = m_firestore;
    try {
        const DateTime now = DateTime::now();
        const DigitalAlbumModel album{.id = newUuid(),
                                      .projectId = projectId,
                                      .name = name,
                                      .description = description,
                                      .pages = makePages({}),
                                      .pdfUrl = std::nullopt,
                                      .shareUrl = std::nullopt,
                                      .sharePin = std::nullopt,
                                      .status = AlbumStatus::draft,
                                      .createdAt = now,
                                      .updatedAt = now};
        cloud::WriteBatch batch = firestore.batch();
        // Needs no turn in the queue: the id has just been made, so no other call can know this
        // album yet. It starts as a draft without pages, PDF or share.
        batch.set(albumDocument(firestore, album.id), album.toMap());
        co_await batch.commit();
        co_return album;
    } catch (...) {
        co_return caught(QStringLiteral("Failed to create digital album: "));
    }
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::addPageToAlbum(NewAlbumPage page, AlbumCheck check)
{
    const cloud::Firestore firestore = m_firestore;
    const QString albumId = page.albumId;
    return m_writes->run(albumId, [firestore, page, check] { return addPageInTurn(firestore, page, check); });
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::reorderAlbumPages(QString albumId,
                                                                                       QStringList pageIds)
{
    const cloud::Firestore firestore = m_firestore;
    return m_writes->run(albumId, [firestore, albumId, pageIds] { return reorderInTurn(firestore, albumId, pageIds); });
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::removePageFromAlbum(QString albumId,
                                                                                         QString pageId)
{
    const cloud::Firestore firestore = m_firestore;
    const cloud::Storage storage = m_storage;
    return m_writes->run(albumId,
                         [firestore, storage, albumId, pageId] { return removePageInTurn(firestore, storage, albumId, pageId); });
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::updateAlbum(DigitalAlbumModel album)
{
    const cloud::Firestore firestore = m_firestore;
    const QString albumId = album.id;
    return m_writes->run(albumId, [firestore, album] { return updateInTurn(firestore, album); });
}

QCoro::Task<Result<DigitalAlbumModel>> DigitalAlbumRemoteDatasource::generateAlbumPdf(QString albumId)
{
    // Handed to a free coroutine that holds its own copies and shared pointers, so a long run does
    // not depend on the datasource still being there.
    return generate(m_firestore, m_writes, m_runningGenerations, std::move(albumId), m_pdfSleep);
}

QCoro::Task<Result<AlbumShareModel>> DigitalAlbumRemoteDatasource::createAlbumShare(QString albumId)
{
    const cloud::Firestore firestore = m_firestore;
    const std::shared_ptr<core::KeyedSerialQueue> writes = m_writes;
    // Takes the shares' turn first and the album's turn inside it. This order must be kept: code
    // that held an album's turn and waited for the shares' turn could block a share that waits for
    // that album, and neither would go on.
    return m_writes->run(kSharesTurn, [firestore, writes, albumId] {
        return writes->run(albumId, [firestore, albumId] { return shareInTurn(firestore, albumId); });
    });
}

QCoro::Task<Result<bool>> DigitalAlbumRemoteDatasource::deleteAlbum(QString albumId)
{
    const cloud::Firestore firestore = m_firestore;
    const cloud::Storage storage = m_storage;
    return m_writes->run(albumId, [firestore, storage, albumId] { return deleteInTurn(firestore, storage, albumId); });
}

bool DigitalAlbumRemoteDatasource::isGenerationRunning(const QString& albumId) const
{
    // value() gives 0 for an album without an entry and adds none. This tells of runs counted in
    // memory, which is different from the stored generating status: that one can remain after a
    // run has ended without finishing.
    return m_runningGenerations->value(albumId) > 0;
}

} // namespace kv::digital_album
