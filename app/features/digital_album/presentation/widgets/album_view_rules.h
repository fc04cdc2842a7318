// What the album screen decides from values alone: the texts of dates and sizes, which actions
// an album offers, the drop rule of the page strip, which picture a thumbnail loads, the create
// dialog's name check and the checks before pages are added.
#pragma once

#include "core/utils/date_time.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kv::digital_album {

// Narrow below 768 logical pixels of window width.
inline constexpr int kNarrowWindowBelow = 768;
inline bool isNarrowWindow(int windowWidth)
{
    return windowWidth < kNarrowWindowBelow;
}

// "Today", "Yesterday", "<d> days ago", "<w> week(s) ago", or "d/m/yyyy" from 30 days on. A
// time in the future reads "Today".
QString relativeDateText(const core::DateTime& time, const core::DateTime& now);

// "512 B", "1.5 KB", "1.0 MB", "2.0 GB": one decimal, halves rounded up.
QString fileSizeText(int64_t bytes);

QString statusLabel(AlbumStatus status);
QColor statusColor(AlbumStatus status);

// An album stored as generating whose generation does not run in this process is stale: it
// may be generated again.
AlbumStatus actionStatus(AlbumStatus status, bool generationRunning);

enum class StatusButton { Generate, Generating, Regenerate };
StatusButton statusButton(AlbumStatus actionStatus);

struct MenuEntry {
    QString value;
    QString label;
    bool operator==(const MenuEntry&) const = default;
};
// The album menu in its order; `actionStatus` as actionStatus() gives it.
QList<MenuEntry> albumMenuEntries(AlbumStatus actionStatus, const std::optional<QString>& pdfUrl);

// The page ids after moving the page at `from` to the drop index `to` (counted with the dragged
// page still in place, so a move towards the end names one past its final slot). None when the
// move changes nothing.
std::optional<QStringList> reorderedPageIds(const QList<AlbumPageEntity>& pages, int from, int to);

// The address a strip tile loads first, and the one it falls back to (none when the first is
// already the page's image).
struct TileImageChoice {
    QString first;
    std::optional<QString> fallback;
};
TileImageChoice tileImageChoice(const AlbumPageEntity& page);

// The create dialog's name check on the field's text; none when it passes.
std::optional<QString> albumNameProblem(const QString& text);
// The trimmed description, none when nothing is left.
std::optional<QString> trimmedDescription(const QString& text);

// The checks of a chosen file before a run, with its 1-based position. None when it passes.
std::optional<QString> chosenFileProblem(const QString& path, int position);
// Why the album cannot take `fileCount` more pages now (its status or its room); none when it
// can. A stale generating album is refused too: the store holds it as generating.
std::optional<QString> albumIntakeProblem(const DigitalAlbumEntity& album, int fileCount);

// "<x>" of "<x> of <n> files" for a percentage: 0 at 0 %, n at 100 %, rounded down between.
int filesForPercent(int percent, int total);

} // namespace kv::digital_album
