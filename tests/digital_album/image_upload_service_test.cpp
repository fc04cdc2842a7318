/*
 * Uploads local files through the image upload service into the album fixture's storage and checks
 * what arrives there: object names, content types, metadata and thumbnail pixels. Tests write
 * their source files into a temporary folder, await the service's tasks and then read the stored
 * objects back by address or list them by folder. Refused input is checked in two ways, by the
 * exact message and by the absence of a new object. Thumbnail tests also look for temporary files
 * left on the machine.
 */
#include "album_fixture.h"

#include "core/errors/app_exception.h"
#include "core/services/image_upload_service.h"

#include <QFile>
#include <QTemporaryDir>

namespace kv::test {
namespace {

using core::ImageUploadService;

class ImageUploadTest : public AlbumTest {
protected:
    QTemporaryDir local;
    const QString albumId = QStringLiteral("a-") + projectId;

    QString localFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = local.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Awaits the task and turns its AppException into the message text. A task that succeeds gives
    // "no failure", so a comparison with an expected message fails then too; exceptions of other
    // types pass through and fail the test.
    template <class T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const core::AppException& error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    }

    QStringList leftovers() const
    {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("kavisto-thumbnail-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

TEST_F(ImageUploadTest, SizeIsBoundedAtTenMebibytes)
{
    // 10485760 is 10 * 1024 * 1024 and still accepted; one byte more is refused. The message shows
    // that size as 10.0MB because the extra byte vanishes in the rounding. The content is only
    // zero bytes, so uploading does not require a decodable picture.
    const QString exact = localFile(QStringLiteral("exact.jpg"), QByteArray(10485760, '\0'));
    const QString over = localFile(QStringLiteral("over.jpg"), QByteArray(10485761, '\0'));
    const QString url = await(ImageUploadService::uploadImage(albumId, exact, projectId, QStringLiteral("page_1")));
    EXPECT_TRUE(objectExists(albumFolder(albumId) + QStringLiteral("pages/page_1")));
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_EQ(failureOf(ImageUploadService::uploadImage(albumId, over, projectId)),
              QStringLiteral("Failed to upload image: Exception: File too large: 10.0MB. Maximum size is 10MB."));
    EXPECT_EQ(failureOf(ImageUploadService::uploadImage(albumId, local.filePath(QStringLiteral("none.jpg")), projectId)),
              QStringLiteral("Failed to upload image: Exception: Image file does not exist"));
    // Only the accepted upload left an object; the two refused ones stored nothing.
    EXPECT_EQ(objectNames(albumFolder(albumId) + QStringLiteral("pages")), QStringList({"page_1"}));
    EXPECT_EQ(ImageUploadService::getImageFileSize(exact), 10485760);
}

TEST_F(ImageUploadTest, DefaultNamesNeverRepeatAndContentTypeComesFromTheBytes)
{
    const QString png = localFile(QStringLiteral("Photo.PNG"), pictureBytes({30, 20}, "PNG"));
    const QString lying = localFile(QStringLiteral("really_png.jpg"), pictureBytes({30, 20}, "PNG"));
    // The three tasks are created before the first is awaited, so their default names have to
    // differ even for uploads begun at nearly the same moment, two of them from the same file.
    auto first = ImageUploadService::uploadImage(albumId, png, projectId);
    auto second = ImageUploadService::uploadImage(albumId, png, projectId);
    auto third = ImageUploadService::uploadImage(albumId, lying, projectId);
    const QString urls[] = {await(std::move(first)), await(std::move(second)), await(std::move(third))};
    const QStringList names = objectNames(albumFolder(albumId) + QStringLiteral("pages"));
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^image_\\d+\\.PNG$"))).size(), 2);
    // The name follows the local file's extension, with its case kept, while the content type
    // below is image/png for this file as well because its bytes are PNG.
    EXPECT_EQ(names.filter(QRegularExpression(QStringLiteral("^image_\\d+\\.jpg$"))).size(), 1);
    for (const QString& url : urls) {
        const cloud::FullMetadata metadata = await(storage.refFromURL(url).getMetadata());
        EXPECT_EQ(metadata.contentType, QStringLiteral("image/png"));
        EXPECT_FALSE(metadata.customMetadata.value(QStringLiteral("uploadedAt")).isEmpty());
        // Comparing with the size of one file works for the three uploads, since both local files
        // were written from the same picture bytes.
        EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("fileSize")), QString::number(QFileInfo(png).size()));
    }
    EXPECT_TRUE(QFile::exists(png));
}

TEST_F(ImageUploadTest, ThumbnailsAreSquareWithBlackBands)
{
    const QString wide = localFile(QStringLiteral("wide.jpg"), pictureBytes({4000, 2000}));
    const QString url = await(ImageUploadService::generateThumbnail(albumId, wide, projectId));
    const QImage thumbnail = QImage::fromData(await(fetchBytes(url)));
    ASSERT_EQ(thumbnail.size(), QSize(300, 300));
    // 4000x2000 fitted into 300x300 becomes 300x150, which leaves (300 - 150) / 2 = 75 black rows
    // above and below. Rows 30 and 270 lie in the bands, rows 80 and 150 in the picture. The
    // checks use thresholds because JPEG does not keep exact colours.
    EXPECT_LT(qGray(thumbnail.pixel(150, 30)), 16);   // band above
    EXPECT_LT(qGray(thumbnail.pixel(150, 270)), 16);  // band below
    EXPECT_GT(qRed(thumbnail.pixel(150, 150)), 150);  // the picture
    EXPECT_GT(qRed(thumbnail.pixel(150, 80)), 150);   // its first rows begin at 75
    const cloud::FullMetadata metadata = await(storage.refFromURL(url).getMetadata());
    EXPECT_EQ(metadata.contentType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("dimensions")), QStringLiteral("300x300"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("type")), QStringLiteral("thumbnail"));
    EXPECT_EQ(metadata.customMetadata.value(QStringLiteral("originalFile")), QStringLiteral("wide.jpg"));
    const QString name = await(storage.refFromURL(url).getMetadata()).name;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^thumb_\\d+_\\d{4}\\.jpg$")).match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageUploadTest, TinyAndBrokenSourcesAreRefused)
{
    const QString tiny = localFile(QStringLiteral("tiny.png"), pictureBytes({10, 10}, "PNG"));
    // Together with the 10x10 picture this fixes the bound per side: 10 pixels are enough, while 9
    // are too few however long the other side is.
    const QString thin = localFile(QStringLiteral("thin.png"), pictureBytes({9, 500}, "PNG"));
    const QString broken = localFile(QStringLiteral("broken.jpg"), QByteArray("not a picture"));
    EXPECT_EQ(QImage::fromData(await(fetchBytes(await(ImageUploadService::generateThumbnail(albumId, tiny, projectId))))).size(),
              QSize(300, 300));
    EXPECT_EQ(failureOf(ImageUploadService::generateThumbnail(albumId, thin, projectId)),
              QStringLiteral("Failed to generate thumbnail: Exception: Image too small for thumbnail generation: 9x500"));
    EXPECT_EQ(failureOf(ImageUploadService::generateThumbnail(albumId, broken, projectId)),
              QStringLiteral("Failed to generate thumbnail: Exception: Could not decode image for thumbnail generation"));
    // Only the tiny picture produced a thumbnail; the two failures stored nothing.
    EXPECT_EQ(objectNames(albumFolder(albumId) + QStringLiteral("thumbnails")).size(), 1);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageUploadTest, DeleteAndFileHelpers)
{
    const QString url = stored(albumFolder(albumId) + QStringLiteral("pages/x"), "x");
    await(ImageUploadService::deleteImage(url));
    EXPECT_FALSE(objectExists(albumFolder(albumId) + QStringLiteral("pages/x")));
    // The object is already gone, so a second delete is reported as a failure and not passed over.
    EXPECT_TRUE(failureOf(ImageUploadService::deleteImage(url)).startsWith(QStringLiteral("Failed to delete image: ")));
    EXPECT_TRUE(ImageUploadService::isValidImageFile(QStringLiteral("/a/b.WebP")));
    EXPECT_FALSE(ImageUploadService::isValidImageFile(QStringLiteral("/a/b.tiff")));
    // The last part of this path is just "jpg" without a dot, so it has no extension and must not
    // pass for one.
    EXPECT_FALSE(ImageUploadService::isValidImageFile(QStringLiteral("/a/jpg")));
    // This helper is no task: it throws directly from the call, which is why failureOf is not used
    // here.
    EXPECT_THROW(ImageUploadService::getImageFileSize(local.filePath(QStringLiteral("none"))), std::runtime_error);
}

} // namespace
} // namespace kv::test
