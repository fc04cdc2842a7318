/*
 * Pins the text and equality of the album bloc's events and states, the helpers that derive one
 * album list from another, and the message chosen for a failed operation. Everything runs on plain
 * values: no bloc is created and no event is sent. The tests share no state, so they can run in
 * any order or alone.
 */
#include "features/digital_album/domain/services/batch_operations_service.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using namespace kv::digital_album;

DigitalAlbumEntity albumNamed(const QString& id)
{
    DigitalAlbumEntity album;
    album.id = id;
    // The name is the id in capitals, so id "a" gives name "A" and a helper that mixed up the two
    // would show.
    album.name = id.toUpper();
    return album;
}

TEST(AlbumUnions, TextFormsAndEquality)
{
    // The page ids are deliberately out of sorted order: the text must list them as given, p2
    // before p1.
    const DigitalAlbumEvent reorder = album_event::ReorderPages{QStringLiteral("a1"), {QStringLiteral("p2"), QStringLiteral("p1")}};
    EXPECT_EQ(core::toText(reorder), QStringLiteral("DigitalAlbumEvent.reorderPages(albumId: a1, pageIds: [p2, p1])"));
    EXPECT_EQ(core::toText(DigitalAlbumEvent{album_event::GenerateAlbum{QStringLiteral("a1")}}),
              QStringLiteral("DigitalAlbumEvent.generateAlbum(albumId: a1)"));
    EXPECT_EQ(core::toText(DigitalAlbumState{album_state::Loading{}}), QStringLiteral("DigitalAlbumState.loading()"));
    // An absent album list is printed as null; its field is not dropped from the text.
    EXPECT_EQ(core::toText(DigitalAlbumState{album_state::Failed{QStringLiteral("x"), std::nullopt}}),
              QStringLiteral("DigitalAlbumState.failed(message: x, albums: null)"));
    EXPECT_EQ(reorder, (DigitalAlbumEvent{album_event::ReorderPages{QStringLiteral("a1"), {QStringLiteral("p2"), QStringLiteral("p1")}}}));
    // The same ids in another order make a different event, since the order is what the event
    // carries.
    EXPECT_NE(reorder, (DigitalAlbumEvent{album_event::ReorderPages{QStringLiteral("a1"), {QStringLiteral("p1"), QStringLiteral("p2")}}}));

    const QList<DigitalAlbumEntity> albums{albumNamed(QStringLiteral("a")), albumNamed(QStringLiteral("b"))};
    const DigitalAlbumState loaded = album_state::Loaded{albums, QStringLiteral("p")};
    EXPECT_EQ(loaded, (DigitalAlbumState{album_state::Loaded{albums, QStringLiteral("p")}}));
    // Only the second field differs here, so equality must look past the album list.
    EXPECT_NE(loaded, (DigitalAlbumState{album_state::Loaded{albums, QStringLiteral("q")}}));
}

TEST(AlbumUnions, ListHelpersLeaveTheirInputAlone)
{
    const QList<DigitalAlbumEntity> albums{albumNamed(QStringLiteral("a")), albumNamed(QStringLiteral("b"))};
    // Keeps id "b" under a new name, so the update can find its entry only by id.
    DigitalAlbumEntity changed = albumNamed(QStringLiteral("b"));
    changed.name = QStringLiteral("renamed");
    const auto names = [](const QList<DigitalAlbumEntity>& list) {
        QStringList result;
        for (const auto& album : list)
            result << album.name;
        return result;
    };
    // A new album goes to the front: adding c to a, b gives C, A, B.
    EXPECT_EQ(names(BatchOperationsService::addAlbumToList(albums, albumNamed(QStringLiteral("c")))),
              QStringList({"C", "A", "B"}));
    EXPECT_EQ(names(BatchOperationsService::updateAlbumsList(albums, changed)), QStringList({"A", "renamed"}));
    EXPECT_EQ(names(BatchOperationsService::removeAlbumFromList(albums, QStringLiteral("a"))), QStringList({"B"}));
    // Runs after all three helpers, so a change made in place by one of them would show here.
    EXPECT_EQ(names(albums), QStringList({"A", "B"}));
}

TEST(AlbumUnions, ContextualMessages)
{
    struct Case {
        const char* operation;
        QString message;
    };
    // "Add Page" with capitals still gets its own message, so letter case does not matter there.
    // The four specific messages leave out the reason "boom"; operations without a message of
    // their own, such as "refresh", fall back to a general text that includes it.
    const Case cases[] = {
        {"Add Page", QStringLiteral("Failed to add image to album. Please check your internet connection and try again. If the "
                                    "problem persists, the image file might be corrupted.")},
        {"reorder pages", QStringLiteral("Failed to reorder images. Please try again or refresh the page.")},
        {"generate album", QStringLiteral("Failed to generate PDF. This might be due to server processing issues. Please "
                                          "try again in a few moments.")},
        {"share album", QStringLiteral("Failed to create share link. Please check your internet connection and try again.")},
        {"delete album", QStringLiteral("An error occurred: boom")},
        {"refresh", QStringLiteral("An error occurred: boom")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitalAlbumBloc::contextualErrorMessage(QString::fromLatin1(c.operation), QStringLiteral("boom")), c.message)
            << c.operation;
}

} // namespace
} // namespace kv::test
