/*
 * Turns album and page input into messages for the user without changing the input or keeping
 * state. The single checks answer the first broken rule or nothing, and the combined ones gather
 * those answers under field keys, so one bad field does not hide another. The page check judges
 * the album it is handed, so its status and page count are only as fresh as that album.
 */
#include "features/digital_album/domain/services/album_validation_service.h"

#include "core/logging/log_categories.h"
#include "core/utils/input_sanitizer.h"

#include <QStringList>

namespace kv::digital_album {
namespace {

// Kept in lower case because the extension is lowered before the lookup; the order here is also
// the order in the refusal message.
const QStringList kImageExtensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                   QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};

// Lets the callers pass a check's answer straight on: no message adds no entry, which keeps an
// empty list meaning valid.
void addIfAny(AlbumValidationService::FieldErrors& errors, const char* field, const std::optional<QString>& message)
{
    if (message)
        errors.emplace_back(QString::fromLatin1(field), *message);
}

} // namespace

AlbumValidationService::FieldErrors AlbumValidationService::validateAlbumCreation(
    const QString& name, const std::optional<QString>& description)
{
    FieldErrors errors;
    addIfAny(errors, "name", validateAlbumName(name));
    addIfAny(errors, "description", validateAlbumDescription(description));
    return errors;
}

std::optional<QString> AlbumValidationService::validateAlbumName(const QString& name)
{
    // Trimmed for the check only: a name of blanks counts as empty, and 100 letters with blanks
    // around them still pass.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Album name cannot be empty");
    if (trimmed.size() > kMaxNameLength)
        return QStringLiteral("Album name cannot exceed 100 characters");
    return std::nullopt;
}

std::optional<QString> AlbumValidationService::validateAlbumDescription(const std::optional<QString>& description)
{
    // No description is valid and differs from one that is given, which must pass both rules
    // below.
    if (!description)
        return std::nullopt;
    // Measured untrimmed, unlike the name, so blanks at the ends count towards the 500.
    if (description->size() > kMaxDescriptionLength)
        return QStringLiteral("Description cannot exceed 500 characters");
    // Accepted only when cleaning would leave it as it is: no markup, no blanks at either end.
    if (core::InputSanitizer::sanitizeDescription(*description) != *description)
        return QStringLiteral("Description contains invalid characters or HTML");
    return std::nullopt;
}

AlbumValidationService::FieldErrors AlbumValidationService::validatePageAddition(const DigitalAlbumEntity& album,
                                                                                 const QString& fileName,
                                                                                 std::optional<int64_t> fileSizeBytes)
{
    qCDebug(lcAlbum).noquote() << "🔍 Validating page for album" << album.id << "file" << fileName << "size"
                       << (fileSizeBytes ? QString::number(*fileSizeBytes) : QStringLiteral("unknown"));
    FieldErrors errors;
    // In any other status the page is refused, yet the checks below still run and may add their
    // own entries.
    if (album.status != AlbumStatus::draft && album.status != AlbumStatus::ready) {
        addIfAny(errors, "status",
                 QStringLiteral("Cannot add pages to album in ") + albumStatusName(album.status)
                     + QStringLiteral(" status. Album must be in draft or ready status."));
    }
    // Counts the pages before the addition: an album with 49 can take one more, one with 50
    // cannot.
    if (album.pageList().size() >= kMaxPages)
        addIfAny(errors, "pageLimit", QStringLiteral("Album cannot have more than 50 pages"));
    addIfAny(errors, "file", validateImageFile(fileName, fileSizeBytes));
    for (const auto& [field, message] : errors)
        qCDebug(lcAlbum).noquote() << "❌ Page refused:" << field << message;
    return errors;
}

std::optional<QString> AlbumValidationService::validateImageFile(const QString& fileName,
                                                                 std::optional<int64_t> fileSizeBytes)
{
    if (!core::InputSanitizer::isValidFileName(fileName))
        return QStringLiteral("Invalid file name. Only alphanumeric characters, hyphens, underscores, and dots are allowed.");
    // "Photo.JPG" gives "jpg". Without a dot lastIndexOf answers -1, so mid(0) takes the whole
    // name as the extension.
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (!kImageExtensions.contains(extension))
        return QStringLiteral("Unsupported file format. Allowed formats: ") + kImageExtensions.join(QStringLiteral(", ")).toUpper();
    // An unknown size is not refused here; a known one may be exactly 10485760 bytes, one more is
    // too large.
    if (fileSizeBytes && *fileSizeBytes > kMaxImageBytes)
        return QStringLiteral("File size cannot exceed 10.0MB");
    if (fileName.contains(QLatin1String("..")) || fileName.startsWith(QLatin1Char('.')))
        return QStringLiteral("Invalid file name. Path traversal not allowed.");
    return std::nullopt;
}

} // namespace kv::digital_album
