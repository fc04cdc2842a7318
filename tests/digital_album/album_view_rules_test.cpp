// The album screen's decisions from values: texts, actions by status, the strip's drop rule and
// image choice, the create dialog's name check and the checks before pages are added.
#include "features/digital_album/domain/services/album_page_names.h"
#include "features/digital_album/presentation/widgets/album_view_rules.h"
#include "features/digital_album/presentation/widgets/picker_compression.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// Builds a local time, at noon by default, so that two dates given without an hour lie whole days
// apart.
core::DateTime at(int year, int month, int day, int hour = 12)
{
    return core::DateTime::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0)));
}

AlbumPageEntity page(const QString& id, const QString& imageUrl = QStringLiteral("http://127.0.0.1/i"),
                     std::optional<QString> thumbnailUrl = std::nullopt)
{
    AlbumPageEntity p;
    p.id = id;
    p.imageUrl = imageUrl;
    p.thumbnailUrl = thumbnailUrl;
    return p;
}

// The pages get the ids p0, p1 and so on; the intake checks depend on how many there are, not on
// what they show.
DigitalAlbumEntity albumWith(AlbumStatus status, int pages)
{
    DigitalAlbumEntity album;
    album.id = QStringLiteral("a1");
    album.status = status;
    QList<AlbumPageEntity> list;
    for (int i = 0; i < pages; ++i)
        list << page(QStringLiteral("p%1").arg(i));
    album.pages = makePages(list);
    return album;
}

TEST(AlbumViewRulesTest, RelativeDates)
{
    // Ages are counted in full 24-hour days from this noon. Less than one day, or a time ahead, is
    // "Today". From 7 days on, the weeks are the days divided by 7, rounded down: 13 days give 1
    // week, 14 give 2 and 29 still give 4. At 30 days, here 29 February, the plain date takes
    // over, without leading zeros.
    const core::DateTime now = at(2024, 3, 30, 12);
    const std::vector<std::pair<core::DateTime, QString>> cases{
        {at(2024, 3, 30, 1), "Today"},
        {at(2024, 4, 2), "Today"}, // a future time
        {at(2024, 3, 29, 13), "Today"}, // 23 hours: not a whole day
        {at(2024, 3, 29, 12), "Yesterday"},
        {at(2024, 3, 24), "6 days ago"},
        {at(2024, 3, 23), "1 week ago"},
        {at(2024, 3, 17), "1 week ago"},
        {at(2024, 3, 16), "2 weeks ago"},
        {at(2024, 3, 2), "4 weeks ago"},
        {at(2024, 3, 1), "4 weeks ago"},
        {at(2024, 2, 29), "29/2/2024"},
        {at(2023, 3, 5), "5/3/2023"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(relativeDateText(time, now), text) << time.toString().toStdString();
}

TEST(AlbumViewRulesTest, FileSizes)
{
    // Units step by 1024 and show one decimal: 1075 / 1024 = 1.0498 gives 1.0, and 1076 / 1024 =
    // 1.0508 gives 1.1. The unit is chosen from the bytes before rounding, so 1048575 reads 1024.0
    // KB and not 1.0 MB. The cast in the last case keeps the product from overflowing a 32-bit
    // int.
    const std::vector<std::pair<int64_t, QString>> cases{
        {0, "0 B"},           {512, "512 B"},         {1023, "1023 B"},      {1024, "1.0 KB"},
        {1536, "1.5 KB"},     {1075, "1.0 KB"},       {1076, "1.1 KB"},      {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},  {1572864, "1.5 MB"},    {1073741824, "1.0 GB"}, {int64_t(5) * 1073741824, "5.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(fileSizeText(bytes), text) << bytes;
}

TEST(AlbumViewRulesTest, ButtonsAndMenuFollowTheStatus)
{
    const QString pdf = QStringLiteral("http://127.0.0.1/a.pdf");
    struct Case {
        AlbumStatus status;
        // Whether a PDF is being generated right now, as opposed to what the stored status says.
        bool running;
        std::optional<QString> pdfUrl;
        StatusButton button;
        QStringList menu;
    };
    // Among these cases, sharing is offered for ready and shared albums, and copying the address
    // needs a PDF address as well. While a PDF is being generated, neither generate nor regenerate
    // is in the menu, but pages can still be added.
    const std::vector<Case> cases{
        {AlbumStatus::draft, false, std::nullopt, StatusButton::Generate, {"view", "add_pages", "generate", "delete"}},
        {AlbumStatus::generating, true, std::nullopt, StatusButton::Generating, {"view", "add_pages", "delete"}},
        // Stored as generating, but nothing generates it here: it may be generated again.
        {AlbumStatus::generating, false, std::nullopt, StatusButton::Generate, {"view", "add_pages", "generate", "delete"}},
        {AlbumStatus::ready, false, std::nullopt, StatusButton::Regenerate, {"view", "add_pages", "share", "regenerate", "delete"}},
        {AlbumStatus::ready, false, pdf, StatusButton::Regenerate,
         {"view", "add_pages", "share", "copy_pdf_url", "regenerate", "delete"}},
        {AlbumStatus::shared, false, pdf, StatusButton::Regenerate,
         {"view", "add_pages", "share", "copy_pdf_url", "regenerate", "delete"}},
    };
    for (const Case& c : cases) {
        // The stored status goes through actionStatus first, and button and menu both use its
        // result, so the two cannot disagree about a generation that has stopped.
        const AlbumStatus forActions = actionStatus(c.status, c.running);
        EXPECT_EQ(statusButton(forActions), c.button) << albumStatusName(c.status).toStdString();
        QStringList values;
        for (const MenuEntry& entry : albumMenuEntries(forActions, c.pdfUrl))
            values << entry.value;
        EXPECT_EQ(values, c.menu) << albumStatusName(c.status).toStdString();
    }
    // The labels are checked once, on the longest menu; the loop above has already pinned its
    // values in the same order.
    const QList<MenuEntry> shared = albumMenuEntries(AlbumStatus::shared, pdf);
    QStringList labels;
    for (const MenuEntry& entry : shared)
        labels << entry.label;
    EXPECT_EQ(labels, QStringList({"View Album", "Add Pages", "Share Album", "Copy PDF URL", "Regenerate PDF", "Delete"}));
    EXPECT_EQ(statusLabel(AlbumStatus::generating), QStringLiteral("Generating"));
}

TEST(AlbumViewRulesTest, DropIndexCountsTheDraggedSlot)
{
    const QList<AlbumPageEntity> pages{page("p1"), page("p2"), page("p3")};
    struct Case {
        int from, to;
        std::optional<QStringList> ids;
    };
    // The target is a gap counted while the dragged tile is still in the row, so a move to the
    // right loses one when the tile is taken out. For 0 to 3, removing p1 leaves p2, p3 and the
    // gap becomes 2, giving p2, p3, p1. For 0 to 1 the gap becomes 0 and the ids come back
    // unchanged, whereas 1 to 1 gives none. With three pages, a start of 3 and a gap of 4 are out
    // of range.
    const std::vector<Case> cases{
        {0, 3, QStringList{"p2", "p3", "p1"}}, {2, 0, QStringList{"p3", "p1", "p2"}}, {0, 2, QStringList{"p2", "p1", "p3"}},
        {1, 0, QStringList{"p2", "p1", "p3"}}, {1, 1, std::nullopt},                  {0, 1, QStringList{"p1", "p2", "p3"}},
        {3, 0, std::nullopt},                  {0, 4, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reorderedPageIds(pages, c.from, c.to), c.ids) << c.from << " -> " << c.to;
}

TEST(AlbumViewRulesTest, TileLoadsTheThumbnailOnlyWhenItIsAnotherHttpAddress)
{
    const QString image = QStringLiteral("http://127.0.0.1/image.jpg");
    const QString thumb = QStringLiteral("http://127.0.0.1/thumb.jpg");
    struct Case {
        std::optional<QString> thumbnail;
        QString first;
        std::optional<QString> fallback;
    };
    // A fallback exists only when the thumbnail is loaded first. A thumbnail that is missing,
    // empty, equal to the picture or not an http address gives the picture alone, with nothing to
    // fall back on.
    const std::vector<Case> cases{
        {thumb, thumb, image},
        {std::nullopt, image, std::nullopt},
        {QString(), image, std::nullopt},
        {image, image, std::nullopt},
        {QStringLiteral("file:///tmp/thumb.jpg"), image, std::nullopt},
    };
    for (const Case& c : cases) {
        const TileImageChoice choice = tileImageChoice(page("p", image, c.thumbnail));
        EXPECT_EQ(choice.first, c.first);
        EXPECT_EQ(choice.fallback, c.fallback);
    }
}

TEST(AlbumViewRulesTest, CreateDialogNameAndDescription)
{
    // The length is taken after trimming: "  ab  " has six characters but counts as two and is
    // refused.
    const std::vector<std::pair<QString, std::optional<QString>>> names{
        {"", QStringLiteral("Album name is required")},
        {"   ", QStringLiteral("Album name is required")},
        {"  ab  ", QStringLiteral("Album name must be at least 3 characters")},
        {"  abc  ", std::nullopt},
    };
    for (const auto& [text, problem] : names)
        EXPECT_EQ(albumNameProblem(text), problem) << text.toStdString();
    // A description of nothing but blanks and line breaks becomes none, not an empty text.
    EXPECT_EQ(trimmedDescription(QStringLiteral("   \n ")), std::nullopt);
    EXPECT_EQ(trimmedDescription(QStringLiteral("  Day one ")), QStringLiteral("Day one"));
}

TEST(AlbumViewRulesTest, ChosenFilesAreCheckedByExtensionAndSize)
{
    QTemporaryDir folder;
    // Sets the length without writing picture data, which is enough because the check accepts
    // ok.JPG on name and size alone. The file closes when the lambda returns, before its size is
    // read.
    auto file = [&](const QString& name, qint64 size) {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(size);
        return path;
    };
    // The second argument is the number the user sees in the message. The extension may be in
    // capitals, and exactly 10 MB is still accepted.
    EXPECT_EQ(chosenFileProblem(file("ok.JPG", 10485760), 1), std::nullopt);
    EXPECT_EQ(chosenFileProblem(file("big.png", 10485761), 2), QStringLiteral("File 2: File too large (max 10MB)"));
    EXPECT_EQ(chosenFileProblem(file("scan.tiff", 10), 3), QStringLiteral("File 3: Invalid image format"));
    // The text after the dash is the reason for the failed read, so only the start is compared.
    // Without any problem, value_or gives an empty text and the check fails cleanly.
    EXPECT_TRUE(chosenFileProblem(folder.filePath("gone.jpg"), 4).value_or(QString()).startsWith("File 4: Cannot read file size - "));
    // Only the extension survives, in lower case; the rest of the name is replaced by the page
    // number.
    EXPECT_EQ(pageFileName(QStringLiteral("/x/Photo.JPEG"), 7), QStringLiteral("page_7.jpeg"));
}

TEST(AlbumViewRulesTest, AnAlbumTakesPagesOnlyInDraftOrReadyAndUpToFifty)
{
    // The pages about to be added count too: 30 + 20 = 50 just fits, and 31 + 20 = 51 is refused.
    EXPECT_EQ(albumIntakeProblem(albumWith(AlbumStatus::draft, 30), 20), std::nullopt);
    EXPECT_EQ(albumIntakeProblem(albumWith(AlbumStatus::ready, 0), 1), std::nullopt);
    EXPECT_EQ(albumIntakeProblem(albumWith(AlbumStatus::draft, 31), 20), QStringLiteral("Album cannot have more than 50 pages"));
    // This album has no pages and takes just one, so the refusal can come only from its status.
    EXPECT_EQ(albumIntakeProblem(albumWith(AlbumStatus::shared, 0), 1),
              QStringLiteral("Cannot add pages to album in shared status. Album must be in draft or ready status."));
    EXPECT_EQ(albumIntakeProblem(albumWith(AlbumStatus::generating, 0), 1),
              QStringLiteral("Cannot add pages to album in generating status. Album must be in draft or ready status."));
}

TEST(AlbumViewRulesTest, PickerBringsTheLongerSideTo2048)
{
    // Both sides shrink by the same factor: 4096 by 3072 is halved. For 4000 by 3001 the shorter
    // side is 3001 * 2048 / 4000 = 1536.5, which becomes 1537 and is not cut to 1536. Pictures
    // whose longer side is 2048 or less keep their size and are never enlarged.
    const std::vector<std::pair<QSize, QSize>> cases{
        {{4096, 3072}, {2048, 1536}}, {{3000, 4000}, {1536, 2048}}, {{3000, 3000}, {2048, 2048}},
        {{4000, 3001}, {2048, 1537}}, {{3001, 4000}, {1537, 2048}}, {{2048, 1365}, {2048, 1365}},
        {{100, 50}, {100, 50}},
    };
    for (const auto& [size, target] : cases)
        EXPECT_EQ(pickerTargetSize(size), target) << size.width() << "x" << size.height();
    // Turns an overall percentage into finished files out of three, rounded down: 33 * 3 / 100 =
    // 0.99 gives 0, and 34 * 3 / 100 = 1.02 gives 1. The last file counts only at 100.
    const std::vector<std::pair<int, int>> files{{0, 0}, {33, 0}, {34, 1}, {67, 2}, {99, 2}, {100, 3}};
    for (const auto& [percent, x] : files)
        EXPECT_EQ(filesForPercent(percent, 3), x) << percent;
}

} // namespace
} // namespace kv::test
