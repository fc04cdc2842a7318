/*
 * Checks how storage references delete, list and navigate, both through the client classes and by
 * calling the storage plug-in's channel directly. The direct calls are needed because refFromURL
 * already throws for a foreign URL, so the plug-in's own refusal shows only when that step is left
 * out. Objects are uploaded below the fixture's folder, and several tests look at the files on
 * disk as well as at the answers. After a refused deletion the object is read again to show that
 * it is still whole.
 */
#include "storage_fixture.h"

#include "core/platform/platform_channels.h"
#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/storage_types.h"

#include <QFileInfo>

#include <kavisto/deployment_settings.h>

using namespace kv;
using namespace kv::cloud;

namespace kv::test {
namespace {

using DeleteAndList = StorageTest;

// Keeps the order in which the references came, so a comparison with the result also checks how a
// listing is sorted.
QStringList paths(const std::vector<StorageReference>& refs)
{
    QStringList out;
    for (const auto& ref : refs)
        out << ref.fullPath();
    return out;
}

TEST_F(DeleteAndList, MissingObjectGivesObjectNotFound)
{
    const StorageReference ref = folder().child(QStringLiteral("never"));
    EXPECT_EQ(errorCode(ref.getDownloadURL()), error_code::objectNotFound);
    EXPECT_EQ(errorCode(ref.remove()), error_code::objectNotFound);
    // The error code of this call is already checked above; this part is about the text, which
    // must begin with the plug-in's name and the code in brackets.
    try {
        await(ref.getDownloadURL());
    } catch (const StorageException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("[file_storage/object-not-found] ")));
    }
}

TEST_F(DeleteAndList, DeleteByPathAndByUrl)
{
    const StorageReference a = folder().child(QStringLiteral("a.jpg"));
    // This object is alone in its sub-folder, so removing it leaves the folder empty, which the
    // end of the test relies on.
    const StorageReference b = folder().child(QStringLiteral("sub/b.jpg"));
    await(a.putData(QByteArrayLiteral("a")).result());
    await(b.putData(QByteArrayLiteral("b")).result());

    // A removal has to take both the file on disk and the record behind getMetadata, so each is
    // checked.
    await(a.remove());
    EXPECT_FALSE(QFileInfo::exists(objectFile(a.fullPath())));
    EXPECT_EQ(errorCode(a.getMetadata()), error_code::objectNotFound);

    // The reference made from the URL must equal the one the URL came from, which includes turning
    // the encoded path back into its parts.
    const StorageReference fromUrl = storage.refFromURL(await(b.getDownloadURL()));
    EXPECT_EQ(fromUrl, b);
    EXPECT_EQ(fromUrl.name(), QStringLiteral("b.jpg"));
    await(fromUrl.remove());
    EXPECT_EQ(errorCode(b.getMetadata()), error_code::objectNotFound);
    // The emptied sub-folder goes too, so an object may take its name later.
    EXPECT_FALSE(QFileInfo::exists(objectFile(folder().child(QStringLiteral("sub")).fullPath())));
    // A file cannot be stored where a folder of the same name stands, so this upload also proves
    // that the folder is gone.
    await(folder().child(QStringLiteral("sub")).putData(QByteArrayLiteral("now a file")).result());
}

TEST_F(DeleteAndList, DeleteByUrlRefusesAnythingButOurUrlOfThisBucket)
{
    const StorageReference kept = folder().child(QStringLiteral("kept.jpg"));
    await(kept.putData(QByteArrayLiteral("keep me")).result());
    const QString url = await(kept.getDownloadURL());
    // The slashes are encoded too, as %2F, so the whole object path forms a single URL segment
    // after "/o/".
    const QString encodedPath = QString::fromLatin1(QUrl::toPercentEncoding(kept.fullPath()));
    // Runs from the question mark to the end and so includes the real token. The URLs put together
    // below therefore cannot be refused for want of a token, only for their host, bucket or path.
    const QString query = url.mid(url.indexOf(QLatin1Char('?')));
    const QString port = QString::number(plugins::fileStorageDownloadPort());

    const QString here = QStringLiteral("127.0.0.1:") + port;
    const auto make = [&query](const QString& host, const QString& bucket, const QString& object) {
        return QStringLiteral("http://") + host + QStringLiteral("/v0/b/") + bucket + QStringLiteral("/o/") + object + query;
    };
    // The encoded slashes turn into path steps only after decoding, so a check on the raw text
    // would not see them. The steps upwards are tried in the object path and also in the bucket's
    // place.
    const struct {
        const char* why;
        QString url;
    } refused[] = {
        {"foreign host", make(QStringLiteral("example.com:") + port, storage.bucket(), encodedPath)},
        {"wrong bucket", make(here, QStringLiteral("other-bucket"), encodedPath)},
        {"dot-dot", make(here, storage.bucket(), encodedPath + QStringLiteral("%2F..%2F..%2F..%2Fstorage.sqlite"))},
        {"outside the bucket", make(here, QStringLiteral("..%2F..%2Fcloud"), QStringLiteral("x"))},
        {"absolute path", make(here, storage.bucket(), QStringLiteral("%2Fetc%2Fhostname"))},
        {"not a URL", QStringLiteral("projects/p/kept.jpg")},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(storage.refFromURL(c.url), StorageException) << c.why;
        // The plug-in checks on its own as well.
        const Value arguments(ValueMap{{Value("bucket"), Value(storage.bucket())}, {Value("url"), Value(c.url)}});
        // This call takes the raw URL past refFromURL. The code must be invalidArgument, which
        // tells a refused URL from a lookup that merely found no object.
        try {
            await(app::invokeMethod(QString::fromLatin1(storage_wire::kChannel), QStringLiteral("delete"), arguments));
            ADD_FAILURE() << c.why << " was accepted";
        } catch (const app::PlatformException& e) {
            EXPECT_EQ(e.code(), error_code::invalidArgument) << c.why;
        }
    }
    // Another port on this machine is not our server.
    const QString otherPort = QString(url).replace(QStringLiteral(":") + port + QStringLiteral("/"),
                                                   QStringLiteral(":%1/").arg(plugins::fileStorageDownloadPort() == 1 ? 2 : 1));
    // The port in this URL is 1, or 2 if the server itself is on 1, so it always differs from the
    // real one. Bucket, path and token are the right ones, which leaves the port as the only
    // reason to refuse.
    const Value arguments(ValueMap{{Value("bucket"), Value(storage.bucket())}, {Value("url"), Value(otherPort)}});
    EXPECT_THROW(await(app::invokeMethod(QString::fromLatin1(storage_wire::kChannel), QStringLiteral("delete"), arguments)),
                 app::PlatformException);

    // "keep me" is 7 bytes long, so the size shows that the object is still whole. The database
    // file that the dot-dot URL aimed at must be there too.
    EXPECT_EQ(await(kept.getMetadata()).size, 7);
    EXPECT_TRUE(QFileInfo::exists(dataRoot() + QStringLiteral("/storage.sqlite")));
}

TEST_F(DeleteAndList, DeleteByUrlNeedsTheObjectsToken)
{
    const StorageReference kept = folder().child(QStringLiteral("kept.jpg"));
    await(kept.putData(QByteArrayLiteral("keep me")).result());
    const QString url = await(kept.getDownloadURL());
    // 7 is the length of "&token=", so this is the index of the token's first character.
    const qsizetype tokenStart = url.indexOf(QStringLiteral("&token=")) + 7;
    QString wrong = url;
    // Changes one character and keeps the length. An 'A' becomes 'B' and anything else becomes
    // 'A', so the result differs from the real token whatever that begins with.
    wrong[tokenStart] = wrong[tokenStart] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    for (const QString& refused : {wrong, url.left(tokenStart) + QStringLiteral("x")}) {
        const Value arguments(ValueMap{{Value("bucket"), Value(storage.bucket())}, {Value("url"), Value(refused)}});
        try {
            await(app::invokeMethod(QString::fromLatin1(storage_wire::kChannel), QStringLiteral("delete"), arguments));
            ADD_FAILURE() << "deleted with " << refused.toStdString();
        } catch (const app::PlatformException& e) {
            // A wrong token gives the same code as a missing object, so the answer does not reveal
            // that the object exists.
            EXPECT_EQ(e.code(), error_code::objectNotFound) << refused.toStdString();
        }
    }
    EXPECT_EQ(await(kept.getMetadata()).size, 7);
    EXPECT_TRUE(QFileInfo::exists(objectFile(kept.fullPath())));

    // The unchanged URL does delete the object, so the token alone was the reason for the refusals
    // above.
    await(storage.refFromURL(url).remove());
    EXPECT_EQ(errorCode(kept.getMetadata()), error_code::objectNotFound);
}

TEST_F(DeleteAndList, ListAllGivesOneLevelOfItemsAndPrefixes)
{
    const StorageReference top = folder();
    // The set mixes direct items, a folder with both an item and a sub-folder, and a folder whose
    // only object lies deeper. "b.jpg" is uploaded before "a.jpg", so the sorted result cannot
    // come from the upload order.
    for (const char* path : {"b.jpg", "a.jpg", "distribution/p1", "distribution/thumbnails/p1_thumb", "albums/x/pages/1",
                             "a.jpg.bak"})
        await(top.child(QString::fromUtf8(path)).putData(QByteArrayLiteral("x")).result());
    // A sibling whose name starts like the folder is not inside it.
    await(storage.ref(top.fullPath() + QStringLiteral("-other/z.jpg")).putData(QByteArrayLiteral("x")).result());

    const ListResult list = await(top.listAll());
    const QString p = top.fullPath() + QLatin1Char('/');
    EXPECT_EQ(paths(list.items), (QStringList{p + "a.jpg", p + "a.jpg.bak", p + "b.jpg"}));
    // "albums" is listed though no object lies directly in it, and "distribution" appears once
    // though two objects are below it.
    EXPECT_EQ(paths(list.prefixes), (QStringList{p + "albums", p + "distribution"}));

    const ListResult inner = await(top.child(QStringLiteral("distribution")).listAll());
    EXPECT_EQ(paths(inner.items), (QStringList{p + "distribution/p1"}));
    EXPECT_EQ(paths(inner.prefixes), (QStringList{p + "distribution/thumbnails"}));

    // A folder that never held anything gives an empty list, not an error.
    EXPECT_TRUE(await(top.child(QStringLiteral("empty")).listAll()).items.empty());
}

TEST_F(DeleteAndList, ReferencesNavigateLikePaths)
{
    // Slashes at either end are dropped and a doubled one counts as one.
    const StorageReference ref = storage.ref(QStringLiteral("/projects//p1/photo.jpg/"));
    EXPECT_EQ(ref.fullPath(), QStringLiteral("projects/p1/photo.jpg"));
    EXPECT_EQ(ref.name(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(ref.parent()->fullPath(), QStringLiteral("projects/p1"));
    // Three steps up from projects/p1/photo.jpg pass projects/p1 and projects and end at the root,
    // whose path is empty. The root itself has no parent, so a further step would find an empty
    // optional.
    EXPECT_EQ(ref.parent()->parent()->parent()->fullPath(), QString());
    EXPECT_FALSE(ref.root().parent().has_value());
    EXPECT_EQ(storage.ref().child(QStringLiteral("a/b")).child(QStringLiteral("c")).fullPath(), QStringLiteral("a/b/c"));
    EXPECT_EQ(ref.bucket(), QString::fromUtf8(kv::deployment::cloudOptions.storageBucket.data(),
                                              qsizetype(kv::deployment::cloudOptions.storageBucket.size())));
}

} // namespace
} // namespace kv::test
