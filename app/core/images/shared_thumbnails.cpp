/*
 * Finds and stores PNG thumbnails in a cache folder with one subfolder per flavor. Both directions
 * first open the flavor's folder through OwnFolder and give up when that is refused. store tags
 * the picture with the file's URI and modification time, and find returns a picture only when both
 * tags match the file it is asked about. The object holds nothing but the root path, so its
 * methods need no particular order.
 */
#include "core/images/shared_thumbnails.h"

#include "core/logging/log_categories.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>

namespace kv::core::images {
namespace {

constexpr auto kUriKey = "Thumb::URI";
constexpr auto kMTimeKey = "Thumb::MTime";
// Written by store for other readers; find compares only the URI and the time.
constexpr auto kSizeKey = "Thumb::Size";

QString folderName(ThumbnailFlavor flavor)
{
    return flavor == ThumbnailFlavor::Large ? QStringLiteral("large") : QStringLiteral("normal");
}

// store and find share this text, so a thumbnail stays valid while the file's time lies in the
// same whole second.
QString modificationSeconds(const QFileInfo& file)
{
    return QString::number(file.lastModified().toSecsSinceEpoch());
}

QString thumbnailName(const QString& absolutePath)
{
    return QString::fromLatin1(QCryptographicHash::hash(SharedThumbnails::fileUri(absolutePath), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

} // namespace

int flavorPixels(ThumbnailFlavor flavor)
{
    return flavor == ThumbnailFlavor::Large ? 256 : 128;
}

// A cleaned path has no trailing slash, which thumbnailPath and holds rely on when they add their
// own.
SharedThumbnails::SharedThumbnails(QString root) : m_root(QDir::cleanPath(std::move(root))) {}

QString SharedThumbnails::standardRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

// Cleaning comes first so that /a/../b.png and /b.png share one thumbnail. Other characters are
// escaped by their UTF-8 bytes: a space becomes %20, "ü" becomes %C3%BC.
QByteArray SharedThumbnails::fileUri(const QString& absolutePath)
{
    // Unreserved characters, "/" and the characters a path may hold unescaped stay as they are.
    return "file://" + QDir::cleanPath(absolutePath).toUtf8().toPercentEncoding("/!$&'()*+,=:@");
}

QString SharedThumbnails::thumbnailPath(const QString& absolutePath, ThumbnailFlavor flavor) const
{
    return m_root + QLatin1Char('/') + folderName(flavor) + QLatin1Char('/') + thumbnailName(absolutePath);
}

// The added slash keeps a sibling such as /c/thumbnails-old/a.png from counting as inside
// /c/thumbnails.
bool SharedThumbnails::holds(const QString& absolutePath) const
{
    return QDir::cleanPath(absolutePath).startsWith(m_root + QLatin1Char('/'));
}

// The root is split so that its parent is the starting point and two names follow: /home/u/.cache,
// then "thumbnails" and "large". `missing` decides whether absent folders are made (store) or end
// the attempt (find).
std::optional<OwnFolder> SharedThumbnails::openFolder(ThumbnailFlavor flavor, OwnFolder::Missing missing) const
{
    const QFileInfo root(m_root);
    OwnFolder::Refusal refusal;
    std::optional<OwnFolder> folder = OwnFolder::open(root.path(), {root.fileName(), folderName(flavor)}, missing, &refusal);
    // A folder not made yet is only a thumbnail not stored yet.
    if (!folder && refusal.kind != OwnFolder::Refusal::Kind::missing)
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail cache folder not used:" << refusal.message;
    return folder;
}

QImage SharedThumbnails::find(const QFileInfo& file, ThumbnailFlavor flavor) const
{
    const QString absolute = file.absoluteFilePath();
    const std::optional<OwnFolder> folder = openFolder(flavor, OwnFolder::Missing::Fail);
    if (!folder)
        return {};
    std::optional<QByteArray> bytes = folder->read(thumbnailName(absolute), kMaxThumbnailFileBytes);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Otherwise Qt would look at the content and might hand the bytes to the reader of another
    // format.
    reader.setAutoDetectImageFormat(false);
    // Decoded only when its header says it fits its square.
    const QSize size = reader.size();
    const int side = flavorPixels(flavor);
    // A small file can announce a huge picture; checking the header first means its pixels are
    // never allocated.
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
    const std::optional<OwnFolder> folder = openFolder(flavor, OwnFolder::Missing::Create);
    if (!folder)
        return false;
    // On the picture, not the writer: the writer's own text form cannot hold keys with colons.
    QImage tagged = thumbnail;
    // Setting the first text detaches `tagged`, so the caller's picture gets no tags. The URI is
    // plain ASCII once encoded, so Latin-1 loses nothing.
    tagged.setText(QLatin1String(kUriKey), QString::fromLatin1(fileUri(absolute)));
    tagged.setText(QLatin1String(kMTimeKey), modificationSeconds(file));
    tagged.setText(QLatin1String(kSizeKey), QString::number(file.size()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Only for the log messages; the write goes by name through the opened folder.
    const QString target = thumbnailPath(absolute, flavor);
    if (!writer.write(tagged)) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail not written:" << target << writer.errorString();
        return false;
    }
    QString why;
    // The PNG is complete in memory by now, so a failed encoding never touches a thumbnail stored
    // earlier.
    if (!folder->replace(thumbnailName(absolute), png, &why)) {
        qCDebug(lcImages).noquote() << "🖼️ Thumbnail not stored:" << target << why;
        return false;
    }
    return true;
}

} // namespace kv::core::images
