// The only code that reads and writes albums: the "digital_albums" documents with their "pages"
// subcollection, the "album_shares" records and the album folders in file storage. Every
// operation answers a failure or a value and never throws.
//
// - The page documents are the album's pages of record; the album document's "pages" array is
//   a copy (the first five after a page change, all pages after a whole-album write) and the
//   only source for albums made before the subcollection existed.
// - The writes of one album run one at a time, each reading what it builds on in its own turn;
//   a write changes only its own fields of the album document, in one transaction with the page
//   documents it touches.
// - Shares run one at a time, so two never draw the same PIN.
#pragma once

#include "core/cloud/firestore.h"
#include "core/cloud/storage.h"
#include "core/errors/result.h"
#include "core/utils/keyed_serial_queue.h"
#include "core/utils/timeout.h"
#include "features/digital_album/data/models/album_models.h"
#include "features/digital_album/domain/entities/new_album_page.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::digital_album {

class DigitalAlbumRemoteDatasource {
public:
    // The default cloud app's document database and file storage.
    DigitalAlbumRemoteDatasource();
    // `pdfSleep` times the PDF generation's pauses and download limits (real timers when empty).
    DigitalAlbumRemoteDatasource(cloud::Firestore firestore, cloud::Storage storage, core::Sleep pdfSleep = {});

    // "Album not found"; "Failed to get digital album: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> getAlbum(QString albumId);
    // In the database's order. Albums whose pages are only in their array get them copied into
    // page documents in the background. "Failed to get albums: ...".
    QCoro::Task<core::Result<AlbumList>> getAlbumsByProject(QString projectId);
    // Copies the array's pages, as stored, into page documents when there are none; only logs.
    QCoro::Task<void> migrateAlbumPagesToSubcollection(QString albumId);

    // A new draft album. "Failed to create digital album: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> createAlbum(QString projectId, QString name,
                                                              std::optional<QString> description);
    // The album with the new page appended. Pages still only in the array move into page
    // documents in the same write. "Failed to add page: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> addPageToAlbum(NewAlbumPage page, AlbumCheck check = {});
    // The pages renumbered 0, 1, 2, ... in the given order, all or nothing. "Page not found: <id>";
    // "Failed to reorder pages: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> reorderAlbumPages(QString albumId, QStringList pageIds);
    // The page document and the album fields in one write, then the page's files (only those in
    // the album's folder; a missing object counts as deleted). Pages still only in the array move
    // into page documents in the same write. "Failed to remove page: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> removePageFromAlbum(QString albumId, QString pageId);
    // Writes every field of the album, all pages in the array, "updatedAt" now.
    // "Failed to update digital album: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> updateAlbum(DigitalAlbumModel album);
    // generating, then ready with the new PDF's URL; after a failure the status it read comes
    // back (draft when that was generating) and the earlier PDF stays linked.
    // "Failed to generate PDF: ...".
    QCoro::Task<core::Result<DigitalAlbumModel>> generateAlbumPdf(QString albumId);
    // A new share record with a fresh PIN that no active share holds; the album's link, PIN and
    // status, and the album's earlier shares made inactive, in one write.
    // "Failed to create share: ...".
    QCoro::Task<core::Result<AlbumShareModel>> createAlbumShare(QString albumId);
    // The album document and its page documents, its shares made inactive, then its files.
    // "Failed to delete digital album: ...".
    QCoro::Task<core::Result<bool>> deleteAlbum(QString albumId);

    // True while a generation of the album runs in this process: a stored "generating" status
    // without one is stale.
    bool isGenerationRunning(const QString& albumId) const;

private:
    cloud::Firestore m_firestore;
    cloud::Storage m_storage;
    core::Sleep m_pdfSleep;
    // Keyed by album id, plus one key for all shares.
    std::shared_ptr<core::KeyedSerialQueue> m_writes = std::make_shared<core::KeyedSerialQueue>();
    std::shared_ptr<QHash<QString, int>> m_runningGenerations = std::make_shared<QHash<QString, int>>();
};

} // namespace kv::digital_album
