// The desktop's shared thumbnail cache under the local thumbnails: where and how a thumbnail is
// stored, when a stored one is used, and that the cache never costs a tile its picture.
#include "core/widgets/local_thumbnail_cache.h"

#include "hostile_files.h"
#include "test_pictures.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using kv::core::LocalThumbnailCache;
using kv::core::images::SharedThumbnails;
using Status = LocalThumbnailCache::Status;
using namespace kv::test;

namespace {

// The largest tile here, 240 × 60 in 32-bit pixels, takes 57,600 bytes, so the few tiles of a test
// fit together and none is dropped from memory.
constexpr qsizetype kMemoryBytes = 1 << 22;

// A picture of one colour, given as three values from 0 to 255. The black image supplies the size
// and the three bands, new_from_image fills it with the colour, and the copy marks the bands as
// sRGB so that savers and converters read them as colours. The library has to be started before
// the first image is made.
vips::VImage plain(int width, int height, std::vector<double> rgb)
{
    kv::core::images::ensureVipsStarted();
    return vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3))
        .new_from_image(std::move(rgb))
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// A JPEG of `main` whose EXIF block holds `thumbnail` as its embedded thumbnail and, unless 0,
// an orientation.
QByteArray jpegWithExifThumbnail(const vips::VImage& main, const QByteArray& thumbnail, int orientation)
{
    std::vector<ExifEntry> entries;
    // Zero leaves the entry out altogether, which is not the same as writing it: EXIF orientations
    // run from 1 to 8.
    if (orientation != 0)
        entries.push_back({0x0112, 3, quint32(orientation)});
    return jpegWithExif(main, entries, thumbnail);
}

// The three colour tests leave a margin of about 55 a channel, since JPEG coding and scaling shift
// pure colours a little. The ranges do not overlap, so a pixel passes at most one of them.
bool isGreen(QColor c)
{
    return c.red() < 60 && c.green() > 200 && c.blue() < 60;
}

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool isBlue(QColor c)
{
    return c.red() < 60 && c.green() < 60 && c.blue() > 200;
}

// Gives each test an empty cache home and a separate folder of photos, both removed with the
// fixture. A cache made without an explicit root finds its folder through XDG_CACHE_HOME, so the
// variable has to be set before the cache is constructed, and the user's real thumbnails stay out
// of the test.
class SharedThumbnailCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cacheHome.isValid());
        m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_cacheHome.path().toUtf8());
    }
    // A variable that was unset comes back as an empty one, which the XDG rules treat the same
    // way.
    void TearDown() override { qputenv("XDG_CACHE_HOME", m_oldCacheHome); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_photos.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    QString cachePath(const QString& path, const char* flavor = "normal") const
    {
        // The name is worked out here from the rule itself, not asked of SharedThumbnails, so an
        // error in that class shows as a missing file. The slash is exempt from the
        // percent-encoding; encoding it would change the URI and with it the hash.
        const QByteArray uri = "file://" + QFileInfo(path).absoluteFilePath().toUtf8().toPercentEncoding("/");
        return m_cacheHome.filePath(QStringLiteral("thumbnails/%1/").arg(QLatin1String(flavor))
                                    + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                                    + QStringLiteral(".png"));
    }

    static Status fetch(LocalThumbnailCache& cache, const QString& path, QSize size, QImage* out,
                        Qt::AspectRatioMode mode = Qt::KeepAspectRatio)
    {
        // Starts as Loading so that a wait that runs out returns a status the callers' checks
        // reject. The first call inside the poll is what queues the decode.
        Status status = Status::Loading;
        if (!QTest::qWaitFor([&] { return (status = cache.thumbnail(path, size, mode, out)) != Status::Loading; }, 10000))
            ADD_FAILURE() << "no thumbnail in time for " << path.toStdString();
        return status;
    }

    // What a new session sees: nothing in memory, the shared cache on disk.
    static Status fetchAfresh(const QString& path, QSize size, QImage* out)
    {
        // The cache is gone when this returns, so a second call for the same photo cannot be
        // answered from memory. What it finds early must come from the disk.
        LocalThumbnailCache cache(kMemoryBytes, 1);
        return fetch(cache, path, size, out);
    }

    static void touchLater(const QString& path, int seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Counts from the file's own time, not from now. Thumbnails record whole seconds, so a
        // rewrite within the same second would otherwise look unchanged.
        ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(seconds), QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_cacheHome;
    QTemporaryDir m_photos;
    QByteArray m_oldCacheHome;
};

int modeOf(const QString& path)
{
    struct stat info {};
    // The mask keeps the permission bits along with set-uid, set-gid and sticky, and drops the
    // file type. A failed stat gives -1, which equals no mode, so a missing file fails the
    // comparison. Links are followed.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool isRegularFile(const QString& path)
{
    struct stat info {};
    // With lstat a link is judged as a link, so one that leads to a regular file answers false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A sound thumbnail of `photo` as another program would store it: right URI and time, green.
QByteArray thumbnailPng(const QString& photo, QSize size)
{
    QImage green(size, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(SharedThumbnails::fileUri(QFileInfo(photo).absoluteFilePath())));
    // Read from the photo as it is now. The photo must be written, and its time settled, before
    // this is called, or the thumbnail counts as stale.
    green.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(photo).lastModified().toSecsSinceEpoch()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "png");
    return png;
}

// `folder` and the levels below it, each made with mode 0700 whatever the umask.
void makeOwnFolders(const QString& folder, const QStringList& levels)
{
    QString path = folder;
    for (const QString& level : levels) {
        path += QLatin1Char('/') + level;
        // One level at a time, so that every folder gets the mode and not just the last. mkdir
        // fails on a folder that exists, so a sibling has to be made by a call that starts at the
        // existing parent.
        ASSERT_TRUE(QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) << path.toStdString();
    }
}

// Every file and link below `folder`, links not followed, with what it holds.
QMap<QString, QByteArray> filesBelow(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // QDir::System adds entries that are not regular files, such as FIFOs and broken links, and
    // QDir::Hidden adds dot files, so a stray temporary file would show up too.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link is recorded by its target, not by the content behind it. Swapping a link for a
        // file with the same bytes therefore still counts as a change. The map sorts by path, so
        // two snapshots compare equal whatever order the folder is read in.
        files.insert(path, it.fileInfo().isSymLink() ? "link to " + it.fileInfo().symLinkTarget().toUtf8() : readBytes(path));
    }
    return files;
}

} // namespace

TEST(SharedThumbnailRoot, FollowsXdgCacheHomeElseTheHomeCache)
{
    // No fixture here, so the test keeps and restores the variable itself. It works on path
    // strings alone; the folders named need not exist.
    const QByteArray oldCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    EXPECT_EQ(SharedThumbnails::standardRoot(), QStringLiteral("/somewhere/cache/thumbnails"));
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(SharedThumbnails::standardRoot(), QDir::homePath() + QStringLiteral("/.cache/thumbnails"));
    qputenv("XDG_CACHE_HOME", oldCacheHome);
}

TEST_F(SharedThumbnailCache, StoresANormalThumbnailNamedByTheFileUri)
{
    // The space and the letter outside ASCII make the encoding matter: the URI must hold %20 and
    // the two UTF-8 bytes %C5%BC, or the hash names another file.
    const QString path = write(QStringLiteral("my photo ż.png"), pngBytes(plain(400, 300, {255, 0, 0})));
    QImage image;
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(80, 60));

    const QString stored = cachePath(path);
    ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
    EXPECT_TRUE(cachePath(path).contains(QLatin1String("/thumbnails/normal/")));
    // Readable and writable by the owner alone, as the folders above it are, since a thumbnail
    // shows what may be a private photo.
    EXPECT_EQ(modeOf(stored), 0600);
    EXPECT_EQ(modeOf(m_cacheHome.filePath("thumbnails")), 0700);
    EXPECT_EQ(modeOf(m_cacheHome.filePath("thumbnails/normal")), 0700);
    EXPECT_EQ(QDir(m_cacheHome.filePath("thumbnails/normal")).entryList(QDir::Files), QStringList{QFileInfo(stored).fileName()})
        << "no temporary file left behind";

    QImageReader reader(stored, "png");
    const QImage png = reader.read();
    // The stored picture fits the 128 × 128 box of the normal flavor, 400 × 300 scaled by 0.32,
    // and does not depend on the 80 × 60 that was asked for.
    EXPECT_EQ(png.size(), QSize(128, 96));
    EXPECT_EQ(png.text(QStringLiteral("Thumb::URI")), QStringLiteral("file://") + m_photos.path() + "/my%20photo%20%C5%BC.png");
    // Stored in whole seconds as decimal text. A later look compares it with the photo's time to
    // tell whether the thumbnail is stale.
    EXPECT_EQ(png.text(QStringLiteral("Thumb::MTime")), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(png.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(path).size()));
}

TEST_F(SharedThumbnailCache, AWideTileTakesTheLargeThumbnail)
{
    // Covering 80 × 60 needs 240 × 60 of a 4:1 picture: more than the normal 128 × 32.
    const QString path = write(QStringLiteral("wide.png"), pngBytes(plain(800, 200, {255, 0, 0})));
    QImage image;
    LocalThumbnailCache cache(kMemoryBytes, 1);
    ASSERT_EQ(fetch(cache, path, {80, 60}, &image, Qt::KeepAspectRatioByExpanding), Status::Ready);
    EXPECT_EQ(image.size(), QSize(240, 60));
    // The large flavor holds 256 × 64 of this picture, enough to scale down to 240 × 60. Just the
    // flavor that was needed is stored.
    EXPECT_TRUE(QFileInfo::exists(cachePath(path, "large")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(path, "normal")));
}

TEST_F(SharedThumbnailCache, AStoredThumbnailIsUsedUntilTheFileChanges)
{
    const QString path = write(QStringLiteral("photo.png"), pngBytes(plain(400, 300, {255, 0, 0})));
    QImage image;
    // This run creates the folder and the stored file that the green picture then replaces.
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    // Another program's thumbnail of the same file in its place: green, so its use shows.
    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Copied from the file just stored, so the green picture carries exactly the URI the cache
    // expects.
    green.setText(QStringLiteral("Thumb::URI"), QImageReader(cachePath(path)).read().text(QStringLiteral("Thumb::URI")));
    green.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(green.save(cachePath(path), "png"));

    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    // The photo is red and nothing is held in memory, so green can only have come from the disk.
    EXPECT_TRUE(isGreen(image.pixelColor(40, 30)));

    // Changed: the stored one is stale and made again.
    ASSERT_TRUE(writeBytes(path, pngBytes(plain(400, 300, {0, 0, 255}))));
    touchLater(path, 5);
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_TRUE(isBlue(image.pixelColor(40, 30)));
    const QImage remade = QImageReader(cachePath(path), "png").read();
    EXPECT_TRUE(isBlue(remade.pixelColor(64, 48)));
    // The new time must be recorded as well, or the remade thumbnail would be stale at the next
    // look.
    EXPECT_EQ(remade.text(QStringLiteral("Thumb::MTime")), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
}

TEST_F(SharedThumbnailCache, ADamagedOrForeignStoredThumbnailCountsAsMissing)
{
    // A sound green PNG whose recorded URI names some other file. It sits under the right name, so
    // the text inside has to be compared too.
    QImage wrongUri(128, 96, QImage::Format_RGB32);
    wrongUri.fill(Qt::green);
    wrongUri.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere.png"));
    QByteArray wrongUriPng;
    {
        QBuffer buffer(&wrongUriPng);
        buffer.open(QIODevice::WriteOnly);
        wrongUri.save(&buffer, "png");
    }
    // A PNG header that claims 100000 × 100000 pixels, the rest cut off.
    QByteArray giant = pngBytes(plain(16, 16, {0, 255, 0})).left(33);
    qToBigEndian(quint32(100000), giant.data() + 16);
    qToBigEndian(quint32(100000), giant.data() + 20);
    const struct {
        const char* name;
        QByteArray stored;
    } cases[] = {
        {"not a picture", QByteArray("\x89PNG\r\n\x1a\n garbage after the signature", 37)},
        {"a truncated picture", pngBytes(plain(128, 96, {0, 255, 0})).left(60)},
        {"a giant picture", giant},
        {"another file's thumbnail", wrongUriPng},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new photo for each case gives a new hash, so no case finds the thumbnail that an
        // earlier one left behind.
        const QString path = write(QStringLiteral("photo%1.png").arg(i++), pngBytes(plain(400, 300, {255, 0, 0})));
        QDir().mkpath(QFileInfo(cachePath(path)).path());
        // Planted before the first ask, so the cache meets the bad file where it would look for
        // its own.
        ASSERT_TRUE(writeBytes(cachePath(path), c.stored));
        QImage image;
        ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
        EXPECT_EQ(image.size(), QSize(80, 60));
        // Red means the tile was decoded from the photo. The stored pictures that have any colour
        // are green.
        EXPECT_TRUE(isRed(image.pixelColor(40, 30)));
        EXPECT_EQ(QImageReader(cachePath(path), "png").read().size(), QSize(128, 96)) << "replaced by a sound one";
    }
}

TEST_F(SharedThumbnailCache, AnUnwritableCacheStillGivesTheTile)
{
    // "thumbnails" is a file, so no folder can be made under it, whoever runs the test.
    ASSERT_TRUE(writeBytes(m_cacheHome.filePath("thumbnails"), "in the way"));
    const QString path = write(QStringLiteral("photo.jpg"), jpegBytes(plain(400, 300, {255, 0, 0})));
    QImage image;
    // Failing to store must not turn into a failed tile: the status is Ready although nothing
    // could be saved.
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(80, 60));
    EXPECT_TRUE(isRed(image.pixelColor(40, 30)));
}

TEST_F(SharedThumbnailCache, AJpegsOwnExifThumbnailIsUsedWhenLargeAndAlike)
{
    // The photo is red; the embedded thumbnails are blue on the left and green on the right, so
    // the tile shows which one it came from, and which way up.
    const auto picture = [](int width, int height) {
        // The right half takes what is left of the width, so the halves add up for odd widths as
        // well.
        return plain(width / 2, height, {0, 0, 255}).join(plain(width - width / 2, height, {0, 255, 0}),
                                                         VIPS_DIRECTION_HORIZONTAL);
    };
    const auto halves = [&](int width, int height) { return jpegBytes(picture(width, height)); };
    // `used` tells whether the tile should come from the embedded picture, and `tile` is its
    // expected size. 160 × 120 covers the normal 128 × 96 and has the photo's 4:3 shape. 80 × 60
    // would be enough for this tile but not for the thumbnail to be stored, and 160 × 160 has
    // another shape. With orientation 6 the photo stands upright as 1200 × 1600, which fits 80 ×
    // 60 as 45 × 60.
    const struct {
        const char* name;
        QByteArray thumbnail;
        int orientation;
        bool used;
        QSize tile;
    } cases[] = {
        {"large enough", halves(160, 120), 0, true, {80, 60}},
        {"large enough, photo on its side", halves(160, 120), 6, true, {45, 60}},
        {"smaller than the normal size", halves(80, 60), 0, false, {80, 60}},
        {"other proportions (padded)", halves(160, 160), 0, false, {80, 60}},
        {"not a picture", QByteArray("\xFF\xD8\xFF not a jpeg"), 0, false, {80, 60}},
        // A camera stores a JPEG there; nothing else in it reaches a decoder.
        {"an SVG picture", svgBytes(160, 120), 0, false, {80, 60}},
        {"an ImageMagick picture", miffBytes(160, 120), 0, false, {80, 60}},
        {"a PNG picture", pngBytes(picture(160, 120)), 0, false, {80, 60}},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("camera%1.jpg").arg(i++),
                                   jpegWithExifThumbnail(plain(1600, 1200, {255, 0, 0}), c.thumbnail, c.orientation));
        QImage image;
        ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
        EXPECT_EQ(image.size(), c.tile);
        if (!c.used) {
            // The photo itself is plain red, so one pixel in the middle is enough.
            EXPECT_TRUE(isRed(image.pixelColor(image.width() / 2, image.height() / 2)));
        } else if (c.orientation == 6) {
            // Turned a quarter clockwise: the stored left half is on top.
            EXPECT_TRUE(isBlue(image.pixelColor(image.width() / 2, image.height() / 5)));
            EXPECT_TRUE(isGreen(image.pixelColor(image.width() / 2, image.height() * 4 / 5)));
        } else {
            // One fifth and four fifths of the width, columns 16 and 64 of 80, lie well away from
            // the seam, where scaling mixes the two colours.
            EXPECT_TRUE(isBlue(image.pixelColor(image.width() / 5, image.height() / 2)));
            EXPECT_TRUE(isGreen(image.pixelColor(image.width() * 4 / 5, image.height() / 2)));
        }
    }
}

TEST_F(SharedThumbnailCache, AnUntrustedCacheFolderIsNeitherReadNorWritten)
{
    enum class Trouble { None, Link, Mode, Owner };
    // `level` names the folder that is altered, relative to the cache home, and `mode` matters for
    // the Mode cases alone. The first row alters nothing and shows that the planted thumbnails are
    // used when the folders are in order; without it, red tiles in the other rows would prove
    // little.
    const struct {
        const char* name;
        Trouble trouble;
        QString level; // below the cache home
        mode_t mode;
    } cases[] = {
        {"the user's own folders", Trouble::None, {}, 0},
        {"thumbnails a link", Trouble::Link, QStringLiteral("thumbnails"), 0},
        {"normal a link", Trouble::Link, QStringLiteral("thumbnails/normal"), 0},
        {"large a link", Trouble::Link, QStringLiteral("thumbnails/large"), 0},
        {"thumbnails writable by all", Trouble::Mode, QStringLiteral("thumbnails"), 0777},
        {"normal writable by its group", Trouble::Mode, QStringLiteral("thumbnails/normal"), 0770},
        {"large writable by others", Trouble::Mode, QStringLiteral("thumbnails/large"), 0702},
        {"thumbnails another user's", Trouble::Owner, QStringLiteral("thumbnails"), 0},
        {"normal another user's", Trouble::Owner, QStringLiteral("thumbnails/normal"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A home of its own for each case, since the changes made to the folders would carry over.
        // The cache is handed this root directly, so XDG_CACHE_HOME plays no part.
        QTemporaryDir home;
        const QString root = home.filePath(QStringLiteral("thumbnails"));
        makeOwnFolders(home.path(), {QStringLiteral("thumbnails"), QStringLiteral("normal")});
        // Started from the root, because the call before has already made "thumbnails" and making
        // it twice fails.
        makeOwnFolders(root, {QStringLiteral("large")});
        // Where a link leads: folders of the same shape elsewhere.
        makeOwnFolders(home.path(), {QStringLiteral("elsewhere"), QStringLiteral("normal")});
        makeOwnFolders(home.filePath(QStringLiteral("elsewhere")), {QStringLiteral("large")});
        const QString troubled = home.filePath(c.level);
        if (c.trouble == Trouble::Link) {
            // The real folder has to go before a link can take its name.
            ASSERT_TRUE(QDir(troubled).removeRecursively());
            // Keeps the rest of the path, so "thumbnails/normal" leads to "elsewhere/normal" and a
            // link at the top leads to a tree with both flavors.
            const QString target = home.filePath(QString(c.level).replace(QLatin1String("thumbnails"), QLatin1String("elsewhere")));
            ASSERT_FALSE(makeLink(troubled, target).isEmpty());
        } else if (c.trouble == Trouble::Mode) {
            // chmod sets the bits exactly, whereas a mode given when a folder is made is cut by
            // the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(troubled).constData(), c.mode), 0);
        } else if (c.trouble == Trouble::Owner && ::chown(QFile::encodeName(troubled).constData(), 65534, 65534) != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root gives a folder to another user\n";
            continue;
        }

        // A thumbnail of each flavor planted where the cache would find it.
        const QString photo = write(QStringLiteral("photo.png"), pngBytes(plain(400, 300, {255, 0, 0})));
        const QString wide = write(QStringLiteral("wide.png"), pngBytes(plain(800, 200, {255, 0, 0})));
        SharedThumbnails shared(root);
        // The write goes through a link where there is one, so the thumbnail is really there for a
        // cache that follows it. The photos come first because the thumbnail records their URI and
        // time.
        ASSERT_TRUE(writeBytes(shared.thumbnailPath(photo, kv::core::images::ThumbnailFlavor::Normal),
                               thumbnailPng(photo, {128, 96})));
        ASSERT_TRUE(writeBytes(shared.thumbnailPath(wide, kv::core::images::ThumbnailFlavor::Large),
                               thumbnailPng(wide, {256, 64})));
        // Taken after planting and before the cache exists, so any later difference is the cache's
        // doing.
        const QMap<QString, QByteArray> before = filesBelow(home.path());

        LocalThumbnailCache cache(kMemoryBytes, 1, root);
        QImage image;
        ASSERT_EQ(fetch(cache, photo, {80, 60}, &image), Status::Ready);
        EXPECT_EQ(image.size(), QSize(80, 60));
        // A fault in "thumbnails" rules out both flavors, and a fault in one flavor's folder rules
        // out that flavor alone. With "normal" a link, the 80 × 60 tile is red while the wide one
        // is still green.
        const bool normalTrusted = c.level != QLatin1String("thumbnails") && c.level != QLatin1String("thumbnails/normal");
        EXPECT_EQ(isGreen(image.pixelColor(40, 30)), normalTrusted);
        EXPECT_EQ(isRed(image.pixelColor(40, 30)), !normalTrusted);

        // Covering the box takes 240 × 60, more than the normal flavor holds, so this ask goes to
        // the large folder.
        ASSERT_EQ(fetch(cache, wide, {80, 60}, &image, Qt::KeepAspectRatioByExpanding), Status::Ready);
        EXPECT_EQ(image.size(), QSize(240, 60));
        const bool largeTrusted = c.level != QLatin1String("thumbnails") && c.level != QLatin1String("thumbnails/large");
        EXPECT_EQ(isGreen(image.pixelColor(120, 30)), largeTrusted);
        EXPECT_EQ(isRed(image.pixelColor(120, 30)), !largeTrusted);

        // This holds in the first row too: a stored thumbnail that is used is not written again.
        EXPECT_EQ(filesBelow(home.path()), before) << "nothing written, replaced or removed";
    }
}

TEST_F(SharedThumbnailCache, OnlySmallRegularFilesAreReadAndNoneBlocks)
{
    // Taken from the code under test, so the cases stay one byte past the limit and right on it if
    // the limit moves.
    const qint64 bound = kv::core::images::kMaxThumbnailFileBytes;
    const struct {
        const char* name;
        qint64 padTo; // bytes, 0: not a padded file
        bool fifo;
        bool link;
        bool used;
    } cases[] = {
        {"a FIFO", 0, true, false, false},
        {"a link to a thumbnail elsewhere", 0, false, true, false},
        {"a thumbnail padded past the bound", bound + 1, false, false, false},
        {"a thumbnail padded to 300 MB", 300LL * 1024 * 1024, false, false, false},
        {"a thumbnail padded to the bound", bound, false, false, true},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString photo = write(QStringLiteral("photo%1.png").arg(i), pngBytes(plain(400, 300, {255, 0, 0})));
        // A second, blue photo for each case, asked for after the first. The counter moves on
        // here, so the first round uses photo0, next0 and elsewhere1.
        const QString next = write(QStringLiteral("next%1.png").arg(i++), pngBytes(plain(400, 300, {0, 0, 255})));
        const QString stored = cachePath(photo);
        // Made in the first round and kept for the later ones. An empty list makes nothing, which
        // avoids the failure on folders that exist.
        makeOwnFolders(m_cacheHome.path(), QDir(m_cacheHome.filePath("thumbnails/normal")).exists()
                                               ? QStringList()
                                               : QStringList{QStringLiteral("thumbnails"), QStringLiteral("normal")});
        const QString elsewhere = m_photos.filePath(QStringLiteral("elsewhere%1.png").arg(i));
        if (c.fifo) {
            // Opening a FIFO for reading normally waits for a writer, and none comes, so a plain
            // open would hold up the decoder for good.
            ASSERT_FALSE(makeFifo(stored).isEmpty());
        } else if (c.link) {
            ASSERT_TRUE(writeBytes(elsewhere, thumbnailPng(photo, {128, 96})));
            ASSERT_FALSE(makeLink(stored, elsewhere).isEmpty());
        } else {
            QFile file(stored);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_GT(file.write(thumbnailPng(photo, {128, 96})), 0);
            // Growing the file adds zero bytes after the end of the PNG. The picture stays sound,
            // and its size alone decides whether it is used.
            ASSERT_TRUE(file.resize(c.padTo)); // sparse: takes no room
        }

        // Declared outside the block so that it outlives the cache. When the check below ends the
        // test early, the cache is destroyed first, while the FIFO is still being released.
        std::optional<FifoUnblocker> release;
        {
            LocalThumbnailCache cache(kMemoryBytes, 1);
            QImage image;
            Status status = Status::Loading;
            // Polls by hand instead of calling fetch, because a blocked FIFO has to be released
            // before the failure is reported.
            const bool answered = QTest::qWaitFor(
                [&] { return (status = cache.thumbnail(photo, {80, 60}, Qt::KeepAspectRatio, &image)) != Status::Loading; },
                10000);
            if (!answered && c.fifo)
                release.emplace(stored); // lets the test end
            ASSERT_TRUE(answered) << "blocked";
            ASSERT_EQ(status, Status::Ready);
            EXPECT_EQ(image.size(), QSize(80, 60));
            // The stored thumbnail is green and the photo red, so the colour tells which one was
            // read.
            EXPECT_EQ(isGreen(image.pixelColor(40, 30)), c.used);
            EXPECT_EQ(isRed(image.pixelColor(40, 30)), !c.used);
            // The one decoder is free for the next tile.
            ASSERT_EQ(fetch(cache, next, {80, 60}, &image), Status::Ready);
            EXPECT_TRUE(isBlue(image.pixelColor(40, 30)));
        }

        if (c.used) {
            // Still padded to the bound, so the stored file was used as it stood and not written
            // anew.
            EXPECT_EQ(QFileInfo(stored).size(), bound);
            continue;
        }
        // Replaced by a sound thumbnail of its own; what a link led to is left as it was.
        EXPECT_TRUE(isRegularFile(stored));
        EXPECT_LE(QFileInfo(stored).size(), bound);
        EXPECT_EQ(QImageReader(stored, "png").read().size(), QSize(128, 96));
        if (c.link)
            EXPECT_EQ(readBytes(elsewhere), thumbnailPng(photo, {128, 96}));
    }
}

TEST_F(SharedThumbnailCache, PicturesInRefusedFormatsMakeNoTile)
{
    // One cache and one spy for both cases, so the count at the end covers the whole run.
    LocalThumbnailCache cache(kMemoryBytes, 1);
    QSignalSpy failed(&cache, &LocalThumbnailCache::thumbnailFailed);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"SVG", svgBytes(400, 300)},
        {"PDF", pdfBytes(400, 300)},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name says JPEG while the content is something else, so a check of the extension
        // alone would let these through.
        const QString path = write(QStringLiteral("not really%1.jpg").arg(i++), c.bytes);
        QImage image;
        EXPECT_EQ(fetch(cache, path, {80, 60}, &image), Status::Failed);
        // The image is new for each case and must stay empty: a failed ask gives no picture.
        EXPECT_TRUE(image.isNull());
        // A failure leaves nothing in the shared cache in either flavor, where other programs
        // would take it for a thumbnail.
        EXPECT_FALSE(QFileInfo::exists(cachePath(path)));
        EXPECT_FALSE(QFileInfo::exists(cachePath(path, "large")));
    }
    EXPECT_EQ(failed.count(), 2);
}
