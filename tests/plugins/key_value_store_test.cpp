// The key-value store keeps its entries across restarts, damaged files and interrupted writes.
#include "core/platform/key_value_store.h"
#include "core/platform/platform_channels.h"
#include "kavisto/plugins/key_value_store.h"
#include "test_await.h"
#include "test_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using kv::app::KeyValueStore;
using kv::test::await;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent directory first, since the store may not have written anything yet. A failed
// ASSERT leaves only this helper, not the calling test. The bytes are flushed when the QFile goes
// out of scope, so they are on disk when the helper returns.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Tests here build their own TestEngine instead of using the shared one: a new engine stands for a
// restart of the program, and the file at the plug-in's own path is what passes from one to the
// next.
class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This runs before the test builds its engine, so the store finds neither old entries nor
        // an old damaged copy. A file that is not there makes remove() return false, which is fine
        // here.
        QFile::remove(path);
        QFile::remove(path + ".corrupt");
    }

    const QString path = kv::plugins::keyValueStoreFilePath();
};

TEST_F(KeyValueStoreTest, WritesReadsAndRemovesTexts)
{
    kv::test::TestEngine engine;
    EXPECT_EQ(await(KeyValueStore::getString("stored_user")), std::nullopt);

    // Quotes, backslashes and letters outside ASCII have to survive being stored as text inside
    // another JSON document.
    const QString json = QString::fromUtf8(R"({"id":"1700000000000","displayName":"Zoë \"Studio\" ✓"})");
    await(KeyValueStore::setString("stored_user", json));
    await(KeyValueStore::setString("performance_mode", "high"));
    await(KeyValueStore::setString("performance_mode", "low"));
    EXPECT_EQ(await(KeyValueStore::getString("stored_user")), json);
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("low"));

    // An empty text is a stored value: the answer holds "", unlike the missing value of a key that
    // was never written.
    await(KeyValueStore::setString("empty", ""));
    EXPECT_EQ(await(KeyValueStore::getString("empty")), QString(""));

    await(KeyValueStore::remove("stored_user"));
    // Removing an unknown key is no error; the await would throw if it were.
    await(KeyValueStore::remove("never_written"));
    EXPECT_EQ(await(KeyValueStore::getString("stored_user")), std::nullopt);
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("low"));
}

TEST_F(KeyValueStoreTest, ANewPlugInInstanceReadsWhatTheOldOneWrote)
{
    {
        // The first engine ends with this block, before the second is built, so the second can
        // know the entries only from the file. The removed key shows that removals reach the file
        // too.
        kv::test::TestEngine first;
        await(KeyValueStore::setString("performance_settings", R"({"batchSize":4})"));
        await(KeyValueStore::setString("stored_user", "gone soon"));
        await(KeyValueStore::remove("stored_user"));
    }
    kv::test::TestEngine second;
    EXPECT_EQ(await(KeyValueStore::getString("performance_settings")), QString(R"({"batchSize":4})"));
    EXPECT_EQ(await(KeyValueStore::getString("stored_user")), std::nullopt);
}

TEST_F(KeyValueStoreTest, AnInterruptedWriteKeepsTheLastCompleteContent)
{
    {
        kv::test::TestEngine first;
        await(KeyValueStore::setString("performance_mode", "medium"));
    }
    const QByteArray complete = readAll(path);
    ASSERT_FALSE(complete.isEmpty());
    // What a write cut off by a crash leaves: a half-written file beside the real one.
    writeAll(path + ".Ab12Cd", complete.left(complete.size() / 2));

    // The half-written neighbour must neither be read in place of the real file nor stop the next
    // write.
    kv::test::TestEngine second;
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("medium"));
    await(KeyValueStore::setString("performance_mode", "high"));
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("high"));
    // The third engine starts right after the awaited write, so "high" must already be in the file
    // when setString answers.
    kv::test::TestEngine third;
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("high"));
}

TEST_F(KeyValueStoreTest, CallsSentTogetherTakeEffectAndAnswerInTheOrderTheyCame)
{
    kv::test::TestEngine engine;
    // None waits for the one before it: the store still handles them one after another.
    auto low = KeyValueStore::setString("performance_mode", "low");
    auto high = KeyValueStore::setString("performance_mode", "high");
    auto readHigh = KeyValueStore::getString("performance_mode");
    auto removal = KeyValueStore::remove("performance_mode");
    auto readNothing = KeyValueStore::getString("performance_mode");
    auto user = KeyValueStore::setString("stored_user", "zoe");
    // Awaiting the fifth call first shows that the answers depend on the order of sending, not of
    // awaiting: low, high, read "high", remove, read nothing.
    EXPECT_EQ(await(std::move(readNothing)), std::nullopt);
    EXPECT_EQ(await(std::move(readHigh)), QString("high"));
    // The remaining calls are awaited so that their errors surface and the last write is finished
    // before the file is read below.
    await(std::move(low));
    await(std::move(high));
    await(std::move(removal));
    await(std::move(user));
    EXPECT_FALSE(readAll(path).contains("performance_mode"));
    EXPECT_TRUE(readAll(path).contains("zoe"));
}

TEST_F(KeyValueStoreTest, AFailedWriteReportsAnErrorAndKeepsTheOldValue)
{
    kv::test::TestEngine engine;
    await(KeyValueStore::setString("performance_mode", "medium"));
    // Something that cannot be replaced by a file now stands where the store writes.
    ASSERT_TRUE(QFile::remove(path));
    // Making the subfolder turns the store's path itself into a directory that is not empty, which
    // no file can replace.
    ASSERT_TRUE(QDir().mkpath(path + "/blocker"));

    EXPECT_THROW(await(KeyValueStore::setString("performance_mode", "high")), kv::app::PlatformException);
    EXPECT_THROW(await(KeyValueStore::remove("performance_mode")), kv::app::PlatformException);
    // No file exists at this point, so "medium" comes from memory: neither the failed write nor
    // the failed removal may change the entries held there.
    EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("medium"));
    // SetUp removes files only, so a directory left here would block the store in the tests that
    // follow.
    QDir(path).removeRecursively();
}

TEST_F(KeyValueStoreTest, ADamagedFileStartsEmptyAndKeepsItsBytes)
{
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The damage sits at three depths: text that does not parse, valid JSON with an array at the
    // top, and an object whose value is a number.
    const Case cases[] = {
        {"not JSON", "{\"stored_user\": \"half"},
        {"not an object", "[\"stored_user\"]"},
        {"a value that is not text", "{\"performance_mode\": 3}"},
    };
    for (const Case& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        // Without this, the copy kept in the previous round could be mistaken for the one this
        // round has to make.
        QFile::remove(path + ".corrupt");
        writeAll(path, damaged.content);

        kv::test::TestEngine engine;
        EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), std::nullopt);
        EXPECT_EQ(readAll(path + ".corrupt"), damaged.content);
        EXPECT_EQ(readAll(path), damaged.content) << "reading alone must not rewrite the file";

        await(KeyValueStore::setString("performance_mode", "auto"));
        EXPECT_EQ(await(KeyValueStore::getString("performance_mode")), QString("auto"));
        // The new write replaces the damaged file, but the copy set aside keeps the old bytes.
        EXPECT_EQ(readAll(path + ".corrupt"), damaged.content);
    }
}

TEST_F(KeyValueStoreTest, RefusesArgumentsThatAreNotTexts)
{
    kv::test::TestEngine engine;
    // The cases are a key that is a number, a good key with a number as value, and no map at all.
    const kv::Value cases[] = {
        kv::ValueMap{{QStringLiteral("key"), 5}},
        kv::ValueMap{{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("value"), 5}},
        kv::Value(),
    };
    for (const kv::Value& arguments : cases) {
        SCOPED_TRACE(arguments.debugString().toStdString());
        try {
            // The call goes straight to the channel, because setString takes texts and could not
            // send these arguments.
            await(kv::app::invokeMethod("kavisto/key_value_store", "set", arguments));
            ADD_FAILURE() << "accepted";
        } catch (const kv::app::PlatformException& error) {
            EXPECT_EQ(error.code(), "invalid-argument");
        }
    }
    // SetUp removed the file, so its absence shows that none of the refused calls wrote anything.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(KeyValueStoreTest, GetAllAnswersEveryEntryInWritingOrder)
{
    kv::test::TestEngine engine;
    // b goes in before a, so writing order and alphabetical order differ.
    await(KeyValueStore::setString("b", "2"));
    await(KeyValueStore::setString("a", "1"));
    const kv::Value all = await(kv::app::invokeMethod("kavisto/key_value_store", "getAll"));
    const kv::Value expected = kv::ValueMap{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};
    EXPECT_EQ(all, expected);
}

} // namespace
