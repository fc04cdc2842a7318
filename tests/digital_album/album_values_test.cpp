/*
 * Pins how page and album models are read from maps, written back, compared and printed. The
 * helpers page and album build fixed samples; the tests turn these into maps and spoil one key at
 * a time with withKey and withoutKey to see what reading accepts. Required keys and value types
 * are strict, while an unknown status quietly becomes draft. An album's pages are handed to
 * fromDocument separately, and pagesOfArray reads them from a stored list. Some tests pick map
 * entries by position, so they depend on the key order pinned further down.
 */
#include "core/errors/failures.h"
#include "features/digital_album/data/models/album_models.h"
#include "map_edits.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <functional>
#include <stdexcept>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// The value ends in 123456 microseconds, so a round trip that kept only milliseconds would lose
// the last 456.
const core::DateTime kAt = core::DateTime::fromMicrosecondsSinceEpoch(1714572202123456);

// All but the id and order is fixed, so two calls with the same arguments give equal pages. The
// thumbnail stays unset to give the text form a null to print.
AlbumPageModel page(const QString& id, int64_t order)
{
    return AlbumPageModel{.id = id,
                          .imageUrl = QStringLiteral("http://127.0.0.1/") + id,
                          .thumbnailUrl = std::nullopt,
                          .order = order,
                          .fileName = QStringLiteral("page_1"),
                          .fileSizeBytes = 1234,
                          .uploadedAt = kAt};
}

// The share address ends in the PIN itself, so a text form that masked only sharePin would still
// reveal it.
DigitalAlbumModel album(AlbumPages pages)
{
    return DigitalAlbumModel{.id = QStringLiteral("a1"),
                             .projectId = QStringLiteral("p1"),
                             .name = QStringLiteral("Wedding"),
                             .description = std::nullopt,
                             .pages = std::move(pages),
                             .pdfUrl = std::nullopt,
                             .shareUrl = QStringLiteral("http://127.0.0.1/app/albums/012345"),
                             .sharePin = QStringLiteral("012345"),
                             .status = AlbumStatus::shared,
                             .createdAt = kAt,
                             .updatedAt = kAt};
}

TEST(AlbumValues, PageMapRoundTripsAndOptionalKeysReadAsNone)
{
    const AlbumPageModel p = page(QStringLiteral("x"), 3);
    EXPECT_EQ(AlbumPageModel::fromMap(p.toMap()), p);
    // The sample has a file name and a size, so reading none for them shows that a missing key is
    // accepted and nothing is filled in.
    const AlbumPageModel bare = AlbumPageModel::fromMap(
        withoutKey(withoutKey(withoutKey(p.toMap(), "thumbnailUrl"), "fileName"), "fileSizeBytes"));
    EXPECT_FALSE(bare.thumbnailUrl);
    EXPECT_FALSE(bare.fileName);
    EXPECT_FALSE(bare.fileSizeBytes);
}

TEST(AlbumValues, PageReadIsStrict)
{
    const ValueMap good = page(QStringLiteral("x"), 3).toMap();
    // Each map has a single fault, so a missing exception points to one rule. Values are not
    // converted: 3.0 is no integer order and "12" is no size. An optional key such as thumbnailUrl
    // may be absent, but when present it must have the right type.
    const ValueMap broken[] = {
        withoutKey(good, "order"),
        withoutKey(good, "uploadedAt"),
        withoutKey(good, "id"),
        withKey(good, "order", Value(3.0)),
        withKey(good, "uploadedAt", Value(int64_t(5))),
        withKey(good, "uploadedAt", Value(QStringLiteral("yesterday"))),
        withKey(good, "fileSizeBytes", Value(QStringLiteral("12"))),
        withKey(good, "thumbnailUrl", Value(int64_t(1))),
    };
    for (const ValueMap& map : broken)
        EXPECT_THROW(AlbumPageModel::fromMap(map), std::invalid_argument);
}

TEST(AlbumValues, StatusFallsBackToDraft)
{
    const ValueMap stored = album(makePages({})).toMap();
    struct Case {
        std::optional<Value> status;
        AlbumStatus read;
    };
    // Only the exact stored name counts: "Ready" with a capital reads as draft, and the number 2
    // is not taken as a position in the enum. An empty optional stands for a map without the key.
    const Case cases[] = {
        {Value(QStringLiteral("ready")), AlbumStatus::ready},
        {Value(QStringLiteral("generating")), AlbumStatus::generating},
        {Value(QStringLiteral("Ready")), AlbumStatus::draft},
        {Value(QStringLiteral("archived")), AlbumStatus::draft},
        {Value(int64_t(2)), AlbumStatus::draft},
        {std::nullopt, AlbumStatus::draft},
    };
    for (const Case& c : cases) {
        const ValueMap map = c.status ? withKey(stored, "status", *c.status) : withoutKey(stored, "status");
        EXPECT_EQ(DigitalAlbumModel::fromDocument(map, makePages({})).status, c.read);
    }
    // The printed form carries the type name in front; the stored form is the bare word, as in the
    // cases above.
    EXPECT_EQ(albumStatusText(AlbumStatus::generating), QStringLiteral("AlbumStatus.generating"));
}

TEST(AlbumValues, ZoneDatesReadAsLocalAndWriteBackWithoutZone)
{
    const ValueMap map = withKey(album(makePages({})).toMap(), "createdAt", Value(QStringLiteral("2024-05-01T12:00:00.000Z")));
    const DigitalAlbumModel read = DigitalAlbumModel::fromDocument(map, makePages({}));
    const QDateTime utcNoon(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // Compares instants, not clock readings, so the check holds in whatever time zone the test
    // runs.
    EXPECT_EQ(read.createdAt.millisecondsSinceEpoch(), utcNoon.toMSecsSinceEpoch());
    // Entry 9 is createdAt: counting from 0, it follows id, projectId, name, description, pages,
    // pdfUrl, shareUrl, sharePin and status.
    const QString written = read.toMap()[9].second.toString();
    EXPECT_FALSE(written.endsWith(QLatin1Char('Z')));
    // The expected text is worked out in the machine's own zone. Two hours ahead of UTC, noon with
    // a Z is written back as 2024-05-01T14:00:00.000.
    EXPECT_EQ(written, utcNoon.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

TEST(AlbumValues, AlbumDocumentIsStrictAboutRequiredKeys)
{
    const ValueMap good = album(makePages({})).toMap();
    // A required key set to null is refused just like a missing one. A date given as a number of
    // seconds is refused as well, and so is a boolean in the optional pdfUrl.
    const ValueMap broken[] = {
        withoutKey(good, "name"),
        withKey(good, "projectId", Value()),
        withKey(good, "updatedAt", Value(int64_t(1714572202))),
        withKey(good, "pdfUrl", Value(true)),
    };
    for (const ValueMap& map : broken)
        EXPECT_THROW(DigitalAlbumModel::fromDocument(map, makePages({})), std::invalid_argument);
    // A list entry that is not a map throws, while a null list reads as no pages.
    EXPECT_THROW(DigitalAlbumModel::pagesOfArray(withKey(good, "pages", Value(ValueList{Value(1)}))),
                 std::invalid_argument);
    EXPECT_TRUE(DigitalAlbumModel::pagesOfArray(withKey(good, "pages", Value()))->isEmpty());
}

TEST(AlbumValues, NewAlbumMapKeepsEveryKeyInOrder)
{
    // Clears the share fields and sets draft, the state of an album that has not been shared yet.
    DigitalAlbumModel fresh = album(makePages({}));
    fresh.shareUrl.reset();
    fresh.sharePin.reset();
    fresh.status = AlbumStatus::draft;
    const ValueMap map = fresh.toMap();
    QStringList keys;
    for (const auto& [k, v] : map)
        keys << k.toString();
    // Unset values keep their keys and are written as null, so the map has all eleven entries in
    // this order whatever the album holds.
    EXPECT_EQ(keys, QStringList({"id", "projectId", "name", "description", "pages", "pdfUrl", "shareUrl", "sharePin",
                                 "status", "createdAt", "updatedAt"}));
    EXPECT_TRUE(map[3].second.isNull());
    EXPECT_TRUE(map[4].second.toList().empty());
    EXPECT_TRUE(map[5].second.isNull() && map[6].second.isNull() && map[7].second.isNull());
    EXPECT_EQ(map[8].second.toString(), QStringLiteral("draft"));
    // Both dates come from kAt, so their written forms must be equal.
    EXPECT_EQ(map[9].second, map[10].second);
}

TEST(AlbumValues, PagesCompareByIdentityAndCopyWithKeeps)
{
    const QList<AlbumPageEntity> pages{page(QStringLiteral("a"), 1), page(QStringLiteral("b"), 2)};
    // makePages is called twice, giving two page lists with equal content. Albums compare the list
    // object itself, so these two differ although each field reads the same.
    const DigitalAlbumModel one = album(makePages(pages));
    const DigitalAlbumModel other = album(makePages(pages));
    EXPECT_NE(one, other);
    // An empty set of changes hands on the same page list, which is why the copy equals its
    // source. Equal albums must also hash alike, or a hash container could not find them.
    const DigitalAlbumModel copy = one.copyWith({});
    EXPECT_EQ(copy, one);
    EXPECT_EQ(qHash(copy), qHash(one));
    // Nothing can be cleared; given values replace.
    const DigitalAlbumModel changed = one.copyWith({.pdfUrl = QStringLiteral("u"), .status = AlbumStatus::ready});
    EXPECT_EQ(changed.pdfUrl, QStringLiteral("u"));
    EXPECT_EQ(changed.sharePin, one.sharePin);
    // Still the same list object: changing other fields must not rebuild the pages.
    EXPECT_EQ(changed.pages, one.pages);
    EXPECT_EQ(changed.status, AlbumStatus::ready);
    // Single pages compare by value, unlike the list that holds them: two built separately are
    // equal until the order differs.
    EXPECT_EQ(page(QStringLiteral("a"), 1), page(QStringLiteral("a"), 1));
    EXPECT_EQ(qHash(page(QStringLiteral("a"), 1)), qHash(page(QStringLiteral("a"), 1)));
    EXPECT_NE(page(QStringLiteral("a"), 1), page(QStringLiteral("a"), 2));
}

TEST(AlbumValues, TextFormsHideThePin)
{
    const DigitalAlbumModel a = album(makePages({page(QStringLiteral("a"), 1)}));
    const QString text = a.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("DigitalAlbumEntity(id: a1, projectId: p1, name: Wedding, description: null, "
                                               "pages: [AlbumPageEntity(id: a, imageUrl: http://127.0.0.1/a, "
                                               "thumbnailUrl: null, order: 1, fileName: page_1, fileSizeBytes: 1234, "
                                               "uploadedAt: ")))
        << text.toStdString();
    // An unset pdfUrl prints as null, but a share address or PIN that is set prints as three
    // stars.
    EXPECT_TRUE(text.contains(QStringLiteral("pdfUrl: null, shareUrl: ***, sharePin: ***, status: AlbumStatus.shared, "
                                             "createdAt: ")));
    // Searches the whole text, so the PIN inside the share address is covered too.
    EXPECT_FALSE(text.contains(QStringLiteral("012345")));
    const AlbumShareModel share{.albumId = QStringLiteral("a1"),
                                .shareUrl = QStringLiteral("http://127.0.0.1/app/albums/012345"),
                                .sharePin = QStringLiteral("012345"),
                                .createdAt = kAt,
                                .expiresAt = std::nullopt,
                                .isActive = true,
                                .viewCount = 0};
    EXPECT_TRUE(share.toString().startsWith(QStringLiteral("AlbumShareEntity(albumId: a1, shareUrl: ***, sharePin: ***, ")));
    EXPECT_TRUE(share.toString().endsWith(QStringLiteral("expiresAt: null, isActive: true, viewCount: 0)")));
    EXPECT_TRUE(QString::fromStdString(share.toJson()).endsWith(QStringLiteral("\"expiresAt\":null,\"isActive\":true,\"viewCount\":0}")))
        << share.toJson();
    EXPECT_TRUE(QString::fromStdString(album(makePages({})).toJson()).startsWith(QStringLiteral("{\"id\":\"a1\",\"projectId\":\"p1\"")));
    QStringList keys;
    for (const auto& [k, v] : share.toMap())
        keys << k.toString();
    // expiresAt is unset in the sample, yet its key is still written and keeps its place.
    EXPECT_EQ(keys, QStringList({"albumId", "shareUrl", "sharePin", "createdAt", "expiresAt", "isActive", "viewCount"}));
}

} // namespace
} // namespace kv::test
