/*
 * Checks that KeptCopies reuses the memory of an earlier large message only when nobody holds that
 * message any more, and that the copied bytes are right whether memory is reused or not. Reuse is
 * seen by comparing data pointers, correctness by comparing contents.
 */
#include "kavisto/channels/kept_copies.h"

#include <QByteArray>

#include <gtest/gtest.h>

using kv::KeptCopies;

namespace {

QByteArray message(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

QByteArray copyOf(KeptCopies& copies, const QByteArray& bytes)
{
    return copies.copy(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

} // namespace

TEST(KeptCopies, ALargeMessageComesIntoTheMemoryOfTheLastOneOnceThatIsLetGo)
{
    KeptCopies copies;
    const qsizetype size = KeptCopies::kKeptFrom * 4;
    QByteArray first = copyOf(copies, message(size, 'a'));
    const char* memory = first.constData();
    // Drops the caller's reference to the block. While it is held, the next copy has to go
    // elsewhere.
    first = QByteArray();

    // A document grown by a batch still fits the room kept above the size.
    const QByteArray second = copyOf(copies, message(size + 1000, 'b'));
    EXPECT_EQ(second.constData(), memory);
    EXPECT_EQ(second, message(size + 1000, 'b'));
}

TEST(KeptCopies, AMessageStillHeldIsNeverWrittenOver)
{
    KeptCopies copies;
    const qsizetype size = KeptCopies::kKeptFrom * 2;
    const QByteArray first = copyOf(copies, message(size, 'a'));
    const QByteArray second = copyOf(copies, message(size, 'b'));
    EXPECT_NE(second.constData(), first.constData());
    // Checked after the second copy, since that is what could have overwritten it.
    EXPECT_EQ(first, message(size, 'a'));
    EXPECT_EQ(second, message(size, 'b'));
}

TEST(KeptCopies, EveryMessageIsCopiedWholeWhateverCameBefore)
{
    // Small, kept, grown past the kept room, shrunk, and too large to keep, one after another.
    const qsizetype sizes[] = {0, 1, KeptCopies::kKeptFrom - 1, KeptCopies::kKeptFrom, KeptCopies::kKeptFrom * 3,
        KeptCopies::kKeptFrom + 7, KeptCopies::kKeptUpTo + 1, KeptCopies::kKeptFrom * 2};
    KeptCopies copies;
    char fill = 'a';
    for (const qsizetype size : sizes) {
        // Each round has its own letter, so bytes left over from a longer message would show: the
        // sixth, filled with f, follows a longer one filled with e.
        const QByteArray expected = message(size, fill++);
        EXPECT_EQ(copyOf(copies, expected), expected) << size;
    }
}
