/*
 * Checks that replies are copied whole, that a large copy reuses the memory of the last one once
 * that is let go, and that a copy still held keeps its bytes. Reuse is told by comparing the
 * addresses of the data.
 */
#include "core/platform/reply_copies.h"

#include <QByteArray>

#include <gtest/gtest.h>

using kv::app::ReplyCopies;

namespace {

QByteArray reply(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

QByteArray copyOf(ReplyCopies& copies, const QByteArray& bytes)
{
    return copies.copy(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

TEST(ReplyCopies, ALargeReplyComesIntoTheMemoryOfTheLastOneOnceThatIsLetGo)
{
    ReplyCopies copies;
    const qsizetype size = ReplyCopies::kKeptFrom * 4;
    QByteArray first = copyOf(copies, reply(size, 'a'));
    const char* memory = first.constData();
    // Drops the only reference the test holds; the address is kept for comparison and not read
    // through.
    first = QByteArray();

    // A document grown by a batch still fits the room kept above the size.
    const QByteArray second = copyOf(copies, reply(size + 1000, 'b'));
    EXPECT_EQ(second.constData(), memory);
    EXPECT_EQ(second, reply(size + 1000, 'b'));
}

TEST(ReplyCopies, AReplyStillHeldIsNeverWrittenOver)
{
    ReplyCopies copies;
    const qsizetype size = ReplyCopies::kKeptFrom * 2;
    const QByteArray first = copyOf(copies, reply(size, 'a'));
    const QByteArray second = copyOf(copies, reply(size, 'b'));
    EXPECT_NE(second.constData(), first.constData());
    // Compared after the second copy, which is when an overwrite of the first would show.
    EXPECT_EQ(first, reply(size, 'a'));
    EXPECT_EQ(second, reply(size, 'b'));
}

TEST(ReplyCopies, EveryReplyIsCopiedWholeWhateverCameBefore)
{
    // Small, kept, grown past the kept room, shrunk, and too large to keep, one after another.
    const qsizetype sizes[] = {0, 1, ReplyCopies::kKeptFrom - 1, ReplyCopies::kKeptFrom, ReplyCopies::kKeptFrom * 3,
        ReplyCopies::kKeptFrom + 7, ReplyCopies::kKeptUpTo + 1, ReplyCopies::kKeptFrom * 2};
    ReplyCopies copies;
    char fill = 'a';
    for (const qsizetype size : sizes) {
        // Each size gets a letter of its own, so bytes left over from an earlier reply would show
        // as a difference.
        const QByteArray expected = reply(size, fill++);
        EXPECT_EQ(copyOf(copies, expected), expected) << size;
    }
}
