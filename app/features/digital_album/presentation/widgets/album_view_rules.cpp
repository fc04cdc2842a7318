/*
 * Turns values already at hand into texts, choices and refusals for the album screen; the
 * functions keep no state and touch no widget. The checks answer with a message, or with nullopt
 * when the input passes, so a caller can show the result as it stands. statusButton and
 * albumMenuEntries decide from the status they are given and cannot tell a stale generation from a
 * running one, so the stored status has to go through actionStatus first. chosenFileProblem also
 * asks about the file on disk, and albumIntakeProblem asks the validation service.
 */
#include "features/digital_album/presentation/widgets/album_view_rules.h"

#include "core/services/image_upload_service.h"
#include "core/theme/app_theme.h"
#include "features/digital_album/domain/services/album_validation_service.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace kv::digital_album {
namespace {

constexpr int64_t kMicrosPerDay = int64_t(24) * 3600 * 1000 * 1000;

// n / unit with one decimal, halves up, then the unit's name.
QString scaled(int64_t bytes, int64_t unit, const char* name)
{
    // Adding half a unit before the whole-number division rounds to the nearest tenth. 1280 bytes
    // in KB: (12800 + 512) / 1024 = 13, which is split into "1.3 KB".
    const int64_t tenths = (bytes * 10 + unit / 2) / unit;
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(QLatin1String(name));
}

} // namespace

QString relativeDateText(const core::DateTime& time, const core::DateTime& now)
{
    // Counts full 24-hour spans, not calendar dates, so 23 hours ago reads "Today" even across
    // midnight. A future time gives 0 or less.
    const int64_t days = (now.microsecondsSinceEpoch() - time.microsecondsSinceEpoch()) / kMicrosPerDay;
    if (days <= 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days < 7)
        return QStringLiteral("%1 days ago").arg(days);
    // Tested before the weeks, which leaves them 7 to 29 days: 13 / 7 is 1 week, 29 / 7 is 4
    // weeks.
    if (days >= 30) {
        const QDate date = time.toLocalQDateTime().date();
        return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
    }
    const int64_t weeks = days / 7;
    return weeks == 1 ? QStringLiteral("1 week ago") : QStringLiteral("%1 weeks ago").arg(weeks);
}

QString fileSizeText(int64_t bytes)
{
    constexpr int64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    if (bytes < kKb)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < kMb)
        return scaled(bytes, kKb, "KB");
    if (bytes < kGb)
        return scaled(bytes, kMb, "MB");
    return scaled(bytes, kGb, "GB");
}

QString statusLabel(AlbumStatus status)
{
    // Without a default branch a compiler can warn when a status is added; the return below serves
    // values outside the enum.
    switch (status) {
    case AlbumStatus::draft:
        return QStringLiteral("Draft");
    case AlbumStatus::generating:
        return QStringLiteral("Generating");
    case AlbumStatus::ready:
        return QStringLiteral("Ready");
    case AlbumStatus::shared:
        return QStringLiteral("Shared");
    }
    return QString();
}

QColor statusColor(AlbumStatus status)
{
    switch (status) {
    case AlbumStatus::draft:
        return core::AppColors::warning;
    case AlbumStatus::ready:
        return core::AppColors::success;
    case AlbumStatus::generating:
    case AlbumStatus::shared:
        break;
    }
    return core::AppColors::accent;
}

AlbumStatus actionStatus(AlbumStatus status, bool generationRunning)
{
    return status == AlbumStatus::generating && !generationRunning ? AlbumStatus::draft : status;
}

StatusButton statusButton(AlbumStatus status)
{
    switch (status) {
    case AlbumStatus::draft:
        return StatusButton::Generate;
    case AlbumStatus::generating:
        return StatusButton::Generating;
    case AlbumStatus::ready:
    case AlbumStatus::shared:
        break;
    }
    return StatusButton::Regenerate;
}

// While an album is generating, neither condition below holds, and the menu offers viewing, adding
// pages and deleting.
QList<MenuEntry> albumMenuEntries(AlbumStatus status, const std::optional<QString>& pdfUrl)
{
    const bool done = status == AlbumStatus::ready || status == AlbumStatus::shared;
    QList<MenuEntry> entries{{QStringLiteral("view"), QStringLiteral("View Album")},
                             {QStringLiteral("add_pages"), QStringLiteral("Add Pages")}};
    if (done) {
        entries.append({QStringLiteral("share"), QStringLiteral("Share Album")});
        if (pdfUrl && !pdfUrl->isEmpty())
            entries.append({QStringLiteral("copy_pdf_url"), QStringLiteral("Copy PDF URL")});
        entries.append({QStringLiteral("regenerate"), QStringLiteral("Regenerate PDF")});
    }
    if (status == AlbumStatus::draft)
        entries.append({QStringLiteral("generate"), QStringLiteral("Generate Album")});
    entries.append({QStringLiteral("delete"), QStringLiteral("Delete")});
    return entries;
}

std::optional<QStringList> reorderedPageIds(const QList<AlbumPageEntity>& pages, int from, int to)
{
    if (from == to || from < 0 || from >= pages.size() || to < 0 || to > pages.size())
        return std::nullopt;
    QStringList ids;
    for (const AlbumPageEntity& page : pages)
        ids << page.id;
    // Taking the id out shifts the later ones down by one, hence to - 1 for a move towards the
    // end. With a, b, c, d, from 0 and to 3, b, c, d remain and inserting at 2 gives b, c, a, d.
    const QString moved = ids.takeAt(from);
    ids.insert(to > from ? to - 1 : to, moved);
    return ids;
}

TileImageChoice tileImageChoice(const AlbumPageEntity& page)
{
    const QString thumbnail = page.thumbnailUrl.value_or(QString());
    // The thumbnail goes first when it is a web address other than the page's image; the prefix
    // matches https as well.
    if (!thumbnail.isEmpty() && thumbnail != page.imageUrl && thumbnail.startsWith(QLatin1String("http")))
        return {thumbnail, page.imageUrl};
    return {page.imageUrl, std::nullopt};
}

std::optional<QString> albumNameProblem(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Album name is required");
    if (trimmed.size() < 3)
        return QStringLiteral("Album name must be at least 3 characters");
    return std::nullopt;
}

std::optional<QString> trimmedDescription(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

std::optional<QString> chosenFileProblem(const QString& path, int position)
{
    const QString prefix = QStringLiteral("File %1: ").arg(position);
    if (!core::ImageUploadService::isValidImageFile(path))
        return prefix + QStringLiteral("Invalid image format");
    try {
        // Reading the size can throw; the failure becomes a problem text like the others instead
        // of ending the caller's run.
        if (core::ImageUploadService::getImageFileSize(path) > core::ImageUploadService::kMaxImageBytes)
            return prefix + QStringLiteral("File too large (max 10MB)");
    } catch (const std::exception& error) {
        return prefix + QStringLiteral("Cannot read file size - ") + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

std::optional<QString> albumIntakeProblem(const DigitalAlbumEntity& album, int fileCount)
{
    // The container's own rules, asked with a name and size that pass.
    for (const auto& [field, message] :
         AlbumValidationService::validatePageAddition(album, QStringLiteral("page_1.jpg"), 0)) {
        // Problems of other fields would concern the made-up name and size, so they are passed
        // over; the room is checked below with the real file count.
        if (field == QLatin1String("status"))
            return message;
    }
    if (album.pageList().size() + fileCount > AlbumValidationService::kMaxPages)
        return QStringLiteral("Album cannot have more than 50 pages");
    return std::nullopt;
}

int filesForPercent(int percent, int total)
{
    if (total <= 0)
        return 0;
    // Multiplies before dividing, since percent / 100 in whole numbers is 0 below 100. 50 % of 5
    // files: 250 / 100 = 2.
    return std::clamp(percent, 0, 100) * total / 100;
}

} // namespace kv::digital_album
