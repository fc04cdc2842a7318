// The gate for files a user names: only a regular file within the bound passes, judged before
// anything is read (a FIFO must not block it).
#include "core/utils/user_file.h"
#include "hostile_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::test {
namespace {

using core::UserFileRefusal;
using Kind = UserFileRefusal::Kind;

// Ten binary megabytes, 10485760 bytes, which the refusal text below prints as 10.0MB.
constexpr qint64 kBound = 10 * 1024 * 1024;

TEST(UserFileTest, OnlyARegularFileWithinTheBoundPasses)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto at = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    // This file is exactly as long as the bound, so the bound itself must still pass;
    // `one-over.jpg`, a single byte longer, is the first size to be refused.
    const QString regular = makeSparseFile(at("at-bound.jpg"), kBound);
    ASSERT_FALSE(regular.isEmpty());
    ASSERT_TRUE(QDir().mkdir(at("folder.jpg")));

    // An empty `refused` means the path must pass. `size` is compared for refusals alone, and an
    // empty `message` leaves the wording unchecked.
    struct Case {
        QString path;
        std::optional<Kind> refused;
        qint64 size;
        QString message;
    };
    const Case cases[] = {
        {regular, std::nullopt, 0, {}},
        {makeLink(at("link.jpg"), regular), std::nullopt, 0, {}},
        {makeSparseFile(at("big.jpg"), 1536LL * 1024 * 1024), Kind::tooLarge, 1536LL * 1024 * 1024,
         "File too large (1536.0MB, at most 10.0MB): " + at("big.jpg")},
        {makeSparseFile(at("one-over.jpg"), kBound + 1), Kind::tooLarge, kBound + 1, {}},
        {makeFifo(at("fifo.jpg")), Kind::notRegular, 0, "Not a regular file: " + at("fifo.jpg")},
        {makeLink(at("zero.jpg"), QStringLiteral("/dev/zero")), Kind::notRegular, 0, {}},
        {at("folder.jpg"), Kind::notRegular, 0, {}},
        {makeLink(at("dangling.jpg"), at("nothing")), Kind::missing, 0, "File does not exist: " + at("dangling.jpg")},
        {at("missing.jpg"), Kind::missing, 0, {}},
        {QString(), Kind::missing, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<UserFileRefusal> refusal = core::checkUserFile(c.path, kBound);
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << (refusal ? refusal->message.toStdString() : "");
        if (!refusal) {
            // The returned size is compared with `kBound` because both passing rows lead to the
            // same file of that size; the link must report its target's size. A passing row with
            // another size would need its own expected value here.
            EXPECT_EQ(core::requireUserFile(c.path, kBound), kBound);
            continue;
        }
        EXPECT_EQ(refusal->kind, *c.refused);
        EXPECT_EQ(refusal->size, c.size);
        if (!c.message.isEmpty())
            EXPECT_EQ(refusal->message, c.message);
        // The throwing form must refuse the same paths with the same text as the returned refusal.
        // Without the explicit failure, a call that throws nothing would go unnoticed.
        try {
            core::requireUserFile(c.path, kBound);
            ADD_FAILURE() << "passed";
        } catch (const core::UserFileRefused& refused) {
            EXPECT_EQ(QString::fromUtf8(refused.what()), refusal->message);
        }
    }
}

} // namespace
} // namespace kv::test
