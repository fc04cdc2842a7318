// The desktop's shared thumbnail cache under the local thumbnails: where and how a thumbnail is
// stored, when a stored one is used, and that the cache never costs a tile its picture.
#include "core/widgets/local_thumbnail_cache.h"

#include "test_pictures.h"

#include <QCryptographicHash>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using kv::core::LocalThumbnailCache;
using kv::core::images::SharedThumbnails;
using Status = LocalThumbnailCache::Status;
using namespace kv::test;

namespace {

constexpr qsizetype kMemoryBytes = 1 << 22;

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
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        tiff.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        tiff.append(b, 4);
    };
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        if (type == 3) { // SHORT, left-aligned in the value field
            u16(quint16(value));
            u16(0);
        } else {
            u32(value);
        }
    };
    const quint16 firstEntries = orientation != 0 ? 1 : 0;
    const quint32 second = 8 + 2 + firstEntries * 12 + 4;
    const quint32 pictureAt = second + 2 + 2 * 12 + 4;
    u32(8);
    u16(firstEntries);
    if (orientation != 0)
        entry(0x0112, 3, quint32(orientation));
    u32(second);
    u16(2);
    entry(0x0201, 4, pictureAt); // JPEGInterchangeFormat
    entry(0x0202, 4, quint32(thumbnail.size()));
    u32(0);
    tiff.append(thumbnail);

    const QByteArray block = QByteArray("Exif\0\0", 6) + tiff;
    char length[2];
    qToBigEndian(quint16(block.size() + 2), length);
    QByteArray jpeg = jpegBytes(main);
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + QByteArray(length, 2) + block);
    return jpeg;
}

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

class SharedThumbnailCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cacheHome.isValid());
        m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_cacheHome.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CACHE_HOME", m_oldCacheHome); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_photos.filePath(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }

    QString cachePath(const QString& path, const char* flavor = "normal") const
    {
        const QByteArray uri = "file://" + QFileInfo(path).absoluteFilePath().toUtf8().toPercentEncoding("/");
        return m_cacheHome.filePath(QStringLiteral("thumbnails/%1/").arg(QLatin1String(flavor))
                                    + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
                                    + QStringLiteral(".png"));
    }

    static Status fetch(LocalThumbnailCache& cache, const QString& path, QSize size, QImage* out,
                        Qt::AspectRatioMode mode = Qt::KeepAspectRatio)
    {
        Status status = Status::Loading;
        if (!QTest::qWaitFor([&] { return (status = cache.thumbnail(path, size, mode, out)) != Status::Loading; }, 10000))
            ADD_FAILURE() << "no thumbnail in time for " << path.toStdString();
        return status;
    }

    // What a new session sees: nothing in memory, the shared cache on disk.
    static Status fetchAfresh(const QString& path, QSize size, QImage* out)
    {
        LocalThumbnailCache cache(kMemoryBytes, 1);
        return fetch(cache, path, size, out);
    }

    static void touchLater(const QString& path, int seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(seconds), QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_cacheHome;
    QTemporaryDir m_photos;
    QByteArray m_oldCacheHome;
};

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

TEST(SharedThumbnailRoot, FollowsXdgCacheHomeElseTheHomeCache)
{
    const QByteArray oldCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    EXPECT_EQ(SharedThumbnails::standardRoot(), QStringLiteral("/somewhere/cache/thumbnails"));
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(SharedThumbnails::standardRoot(), QDir::homePath() + QStringLiteral("/.cache/thumbnails"));
    qputenv("XDG_CACHE_HOME", oldCacheHome);
}

TEST_F(SharedThumbnailCache, StoresANormalThumbnailNamedByTheFileUri)
{
    const QString path = write(QStringLiteral("my photo ż.png"), pngBytes(plain(400, 300, {255, 0, 0})));
    QImage image;
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(80, 60));

    const QString stored = cachePath(path);
    ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
    EXPECT_TRUE(cachePath(path).contains(QLatin1String("/thumbnails/normal/")));
    EXPECT_EQ(modeOf(stored), 0600);
    EXPECT_EQ(modeOf(m_cacheHome.filePath("thumbnails")), 0700);
    EXPECT_EQ(modeOf(m_cacheHome.filePath("thumbnails/normal")), 0700);
    EXPECT_EQ(QDir(m_cacheHome.filePath("thumbnails/normal")).entryList(QDir::Files), QStringList{QFileInfo(stored).fileName()})
        << "no temporary file left behind";

    QImageReader reader(stored, "png");
    const QImage png = reader.read();
    EXPECT_EQ(png.size(), QSize(128, 96));
    EXPECT_EQ(png.text(QStringLiteral("Thumb::URI")), QStringLiteral("file://") + m_photos.path() + "/my%20photo%20%C5%BC.png");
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
    EXPECT_TRUE(QFileInfo::exists(cachePath(path, "large")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(path, "normal")));
}

TEST_F(SharedThumbnailCache, AStoredThumbnailIsUsedUntilTheFileChanges)
{
    const QString path = write(QStringLiteral("photo.png"), pngBytes(plain(400, 300, {255, 0, 0})));
    QImage image;
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    // Another program's thumbnail of the same file in its place: green, so its use shows.
    QImage green(128, 96, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.setText(QStringLiteral("Thumb::URI"), QImageReader(cachePath(path)).read().text(QStringLiteral("Thumb::URI")));
    green.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(green.save(cachePath(path), "png"));

    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_TRUE(isGreen(image.pixelColor(40, 30)));

    // Changed: the stored one is stale and made again.
    ASSERT_TRUE(writeBytes(path, pngBytes(plain(400, 300, {0, 0, 255}))));
    touchLater(path, 5);
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_TRUE(isBlue(image.pixelColor(40, 30)));
    const QImage remade = QImageReader(cachePath(path), "png").read();
    EXPECT_TRUE(isBlue(remade.pixelColor(64, 48)));
    EXPECT_EQ(remade.text(QStringLiteral("Thumb::MTime")), QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
}

TEST_F(SharedThumbnailCache, ADamagedOrForeignStoredThumbnailCountsAsMissing)
{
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
        const QString path = write(QStringLiteral("photo%1.png").arg(i++), pngBytes(plain(400, 300, {255, 0, 0})));
        QDir().mkpath(QFileInfo(cachePath(path)).path());
        ASSERT_TRUE(writeBytes(cachePath(path), c.stored));
        QImage image;
        ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
        EXPECT_EQ(image.size(), QSize(80, 60));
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
    ASSERT_EQ(fetchAfresh(path, {80, 60}, &image), Status::Ready);
    EXPECT_EQ(image.size(), QSize(80, 60));
    EXPECT_TRUE(isRed(image.pixelColor(40, 30)));
}

TEST_F(SharedThumbnailCache, AJpegsOwnExifThumbnailIsUsedWhenLargeAndAlike)
{
    // The photo is red; the embedded thumbnails are blue on the left and green on the right, so
    // the tile shows which one it came from, and which way up.
    const auto halves = [](int width, int height) {
        return jpegBytes(plain(width / 2, height, {0, 0, 255}).join(plain(width - width / 2, height, {0, 255, 0}),
                                                                   VIPS_DIRECTION_HORIZONTAL));
    };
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
            EXPECT_TRUE(isRed(image.pixelColor(image.width() / 2, image.height() / 2)));
        } else if (c.orientation == 6) {
            // Turned a quarter clockwise: the stored left half is on top.
            EXPECT_TRUE(isBlue(image.pixelColor(image.width() / 2, image.height() / 5)));
            EXPECT_TRUE(isGreen(image.pixelColor(image.width() / 2, image.height() * 4 / 5)));
        } else {
            EXPECT_TRUE(isBlue(image.pixelColor(image.width() / 5, image.height() / 2)));
            EXPECT_TRUE(isGreen(image.pixelColor(image.width() * 4 / 5, image.height() / 2)));
        }
    }
}
