#include "core/images/shared_thumbnails.h"

#include "core/logging/log_categories.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace kv::core::images {
namespace {

constexpr auto kUriKey = "Thumb::URI";
constexpr auto kMTimeKey = "Thumb::MTime";
constexpr auto kSizeKey = "Thumb::Size";
constexpr QFileDevice::Permissions kOwnerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString folderName(ThumbnailFlavor flavor)
{
    return flavor == ThumbnailFlavor::Large ? QStringLiteral("large") : QStringLiteral("normal");
}

QString modificationSeconds(const QFileInfo& file)
{
    return QString::number(file.lastModified().toSecsSinceEpoch());
}

// Missing folders are made readable by their owner alone; existing ones are left as they are.
bool makeOwnFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkdir(path, kOwnerFolder);
}

} // namespace

int flavorPixels(ThumbnailFlavor flavor)
{
    return flavor == ThumbnailFlavor::Large ? 256 : 128;
}

SharedThumbnails::SharedThumbnails(QString root) : m_root(QDir::cleanPath(std::move(root))) {}

QString SharedThumbnails::standardRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

QByteArray SharedThumbnails::fileUri(const QString& absolutePath)
{
    // Unreserved characters, "/" and the characters a path may hold unescaped stay as they are.
    return "file://" + QDir::cleanPath(absolutePath).toUtf8().toPercentEncoding("/!$&'()*+,=:@");
}

QString SharedThumbnails::thumbnailPath(const QString& absolutePath, ThumbnailFlavor flavor) const
{
    const QByteArray md5 = QCryptographicHash::hash(fileUri(absolutePath), QCryptographicHash::Md5).toHex();
    return m_root + QLatin1Char('/') + folderName(flavor) + QLatin1Char('/') + QString::fromLatin1(md5)
        + QStringLiteral(".png");
}

bool SharedThumbnails::holds(const QString& absolutePath) const
{
    return QDir::cleanPath(absolutePath).startsWith(m_root + QLatin1Char('/'));
}

QImage SharedThumbnails::find(const QFileInfo& file, ThumbnailFlavor flavor) const
{
    const QString absolute = file.absoluteFilePath();
    QImageReader reader(thumbnailPath(absolute, flavor), "png");
    // Decoded only when its header says it fits its square.
    const QSize size = reader.size();
    const int side = flavorPixels(flavor);
    if (!size.isValid() || size.isEmpty() || size.width() > side || size.height() > side)
        return {};
    QImage thumbnail = reader.read();
    // The text chunks may also follow the pixels, so they are read with the picture.
    if (thumbnail.isNull() || thumbnail.text(QLatin1String(kUriKey)).toUtf8() != fileUri(absolute)
        || thumbnail.text(QLatin1String(kMTimeKey)) != modificationSeconds(file))
        return {};
    return thumbnail;
}

bool SharedThumbnails::store(const QFileInfo& file, ThumbnailFlavor flavor, const QImage& thumbnail) const
{
    const QString absolute = file.absoluteFilePath();
    const QString target = thumbnailPath(absolute, flavor);
    const QString folder = QFileInfo(target).path();
    if (!makeOwnFolder(QFileInfo(m_root).path()) || !makeOwnFolder(m_root) || !makeOwnFolder(folder)) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail cache folder cannot be made:" << folder;
        return false;
    }
    // Made with mode 0600 in the same folder, so the rename is atomic.
    QTemporaryFile temporary(folder + QStringLiteral("/kavisto-XXXXXX.png"));
    if (!temporary.open()) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail cache not writable:" << folder << temporary.errorString();
        return false;
    }
    // On the picture, not the writer: the writer's own text form cannot hold keys with colons.
    QImage tagged = thumbnail;
    tagged.setText(QLatin1String(kUriKey), QString::fromLatin1(fileUri(absolute)));
    tagged.setText(QLatin1String(kMTimeKey), modificationSeconds(file));
    tagged.setText(QLatin1String(kSizeKey), QString::number(file.size()));
    QImageWriter writer(&temporary, "png");
    if (!writer.write(tagged) || !temporary.flush()) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail not written:" << target << writer.errorString();
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail not stored:" << target << QString::fromStdString(error.message());
        return false;
    }
    temporary.setAutoRemove(false);
    return true;
}

} // namespace kv::core::images
