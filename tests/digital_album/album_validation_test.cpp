/*
 * Pins the limits and messages of the album validation service with tables of cases for album
 * creation, a single image file and adding a page. The creation and page checks return messages by
 * field, empty when nothing is wrong, and can report several fields at once. The file check
 * returns one message or none, and its message appears under "file" when a page is added.
 */
#include "features/digital_album/domain/services/album_validation_service.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using namespace kv::digital_album;
using Errors = AlbumValidationService::FieldErrors;

// The messages are compared whole, so a change of wording in the service has to be made here too.
const QString kInvalidName =
    QStringLiteral("Invalid file name. Only alphanumeric characters, hyphens, underscores, and dots are allowed.");
const QString kUnsupported = QStringLiteral("Unsupported file format. Allowed formats: JPG, JPEG, PNG, GIF, BMP, WEBP");
const QString kTooLarge = QStringLiteral("File size cannot exceed 10.0MB");
const QString kTraversal = QStringLiteral("Invalid file name. Path traversal not allowed.");

TEST(AlbumValidation, AlbumCreation)
{
    struct Case {
        QString name;
        std::optional<QString> description;
        Errors errors;
    };
    const QString lengthName = QStringLiteral("Album name cannot exceed 100 characters");
    const QString markup = QStringLiteral("Description contains invalid characters or HTML");
    // The name is measured after trimming: two blanks, 100 letters and one blank make 103
    // characters and pass, while 101 letters fail. The description is not trimmed first, so a
    // blank at either end is refused with the same message as markup. "JavaScript:" is caught in
    // mixed case, and the last row shows that a bad name does not hide a bad description.
    const Case cases[] = {
        {QStringLiteral("  ") + QString(100, QLatin1Char('n')) + QStringLiteral(" "), std::nullopt, {}},
        {QString(101, QLatin1Char('n')), std::nullopt, {{"name", lengthName}}},
        {QStringLiteral("   "), std::nullopt, {{"name", QStringLiteral("Album name cannot be empty")}}},
        {QStringLiteral("A"), QString(500, QLatin1Char('d')), {}},
        {QStringLiteral("A"), QString(501, QLatin1Char('d')), {{"description", QStringLiteral("Description cannot exceed 500 characters")}}},
        {QStringLiteral("A"), QStringLiteral("ends with a blank "), {{"description", markup}}},
        {QStringLiteral("A"), QStringLiteral("<b>bold</b>"), {{"description", markup}}},
        {QStringLiteral("A"), QStringLiteral("see JavaScript:x"), {{"description", markup}}},
        {QString(), QStringLiteral(" x"), {{"name", QStringLiteral("Album name cannot be empty")}, {"description", markup}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlbumValidationService::validateAlbumCreation(c.name, c.description), c.errors) << c.name.toStdString();
}

TEST(AlbumValidation, ImageFiles)
{
    struct Case {
        QString name;
        // No size means it is unknown; the size rule is then skipped, as the page.webp row shows.
        std::optional<int64_t> size;
        std::optional<QString> message;
    };
    // The limit is 10 * 1024 * 1024 = 10485760 bytes: that size passes and one byte more fails. An
    // empty name counts as an invalid one, and a name without an extension as an unsupported
    // format. A leading dot or two dots in a row give the traversal message. The last row breaks
    // the format, dot and size rules together, and the format is reported.
    const Case cases[] = {
        {QStringLiteral("IMG_1.JPG"), 10485760, std::nullopt},
        {QStringLiteral("page.webp"), std::nullopt, std::nullopt},
        {QStringLiteral("page.png"), 10485761, kTooLarge},
        {QStringLiteral("my page.jpg"), 1, kInvalidName},
        {QString(), 1, kInvalidName},
        {QStringLiteral("unknown"), std::nullopt, kUnsupported},
        {QStringLiteral("page.tiff"), 1, kUnsupported},
        {QStringLiteral(".hidden.jpg"), 1, kTraversal},
        {QStringLiteral("a..b.jpg"), 1, kTraversal},
        // The first rule broken wins.
        {QStringLiteral("..x.tiff"), 20000000, kUnsupported},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlbumValidationService::validateImageFile(c.name, c.size), c.message) << c.name.toStdString();
}

// Fills in just the status and the number of pages, which are what the page check needs from an
// album.
DigitalAlbumEntity albumWith(AlbumStatus status, int pages)
{
    QList<AlbumPageEntity> list;
    for (int i = 0; i < pages; ++i)
        list.append(AlbumPageEntity{.id = QString::number(i), .imageUrl = QStringLiteral("u"), .order = i});
    DigitalAlbumEntity album;
    album.status = status;
    album.pages = makePages(list);
    return album;
}

TEST(AlbumValidation, PageAddition)
{
    const QString limit = QStringLiteral("Album cannot have more than 50 pages");
    struct Case {
        AlbumStatus status;
        int pages;
        QString fileName;
        Errors errors;
    };
    // The limit applies to the pages already there: 49 leave room for one more, 50 do not. The
    // shared album breaks three rules and gets three messages, so status, page count and file are
    // checked independently. The size passed below is 100 bytes, so it never adds an error.
    const Case cases[] = {
        {AlbumStatus::draft, 49, QStringLiteral("a.jpg"), {}},
        {AlbumStatus::ready, 0, QStringLiteral("a.jpg"), {}},
        {AlbumStatus::draft, 50, QStringLiteral("a.jpg"), {{"pageLimit", limit}}},
        {AlbumStatus::generating, 0, QStringLiteral("a.jpg"),
         {{"status", QStringLiteral("Cannot add pages to album in generating status. Album must be in draft or ready status.")}}},
        {AlbumStatus::shared, 50, QStringLiteral("unknown"),
         {{"status", QStringLiteral("Cannot add pages to album in shared status. Album must be in draft or ready status.")},
          {"pageLimit", limit},
          {"file", kUnsupported}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlbumValidationService::validatePageAddition(albumWith(c.status, c.pages), c.fileName, 100), c.errors);
}

} // namespace
} // namespace kv::test
