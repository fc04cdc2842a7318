/*
 * Tells a picture's format from its leading bytes and decodes it with the Qt reader for that
 * format alone. Both decode functions go through acceptedPictureReader, so unknown data ends as a
 * null image.
 */
#include "core/images/accepted_pictures.h"

#include "core/utils/content_type.h"
#include "core/utils/worker.h"

#include <QBuffer>
#include <QHash>

namespace kv::core::images {
namespace {

// Qt's format names of the accepted content types.
QByteArray qtFormatOf(const QByteArray& leadingBytes)
{
    static const QHash<QString, QByteArray> formats{
        {QStringLiteral("image/jpeg"), "jpeg"}, {QStringLiteral("image/png"), "png"},
        {QStringLiteral("image/gif"), "gif"},   {QStringLiteral("image/webp"), "webp"},
        {QStringLiteral("image/bmp"), "bmp"},
    };
    return formats.value(contentTypeOf(leadingBytes));
}

} // namespace

std::unique_ptr<QImageReader> acceptedPictureReader(QIODevice* device)
{
    // Peeking leaves the device's position alone, so the reader still starts at the first byte.
    const QByteArray format = qtFormatOf(device->peek(64));
    if (format.isEmpty())
        return nullptr;
    auto reader = std::make_unique<QImageReader>(device, format);
    reader->setAutoDetectImageFormat(false);
    reader->setAutoTransform(true);
    return reader;
}

QImage decodeAcceptedPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // The reader only borrows the buffer, which is declared first and so outlives it.
    const std::unique_ptr<QImageReader> reader = acceptedPictureReader(&buffer);
    return reader ? reader->read() : QImage();
}

QCoro::Task<QImage> decodeAcceptedPictureOnWorker(QByteArray bytes)
{
    try {
        // The by-value parameter lives in the coroutine's frame, whatever the caller does with its
        // own array.
        co_return co_await onWorker(decodeAcceptedPicture, std::move(bytes));
    } catch (...) {
        co_return QImage();
    }
}

} // namespace kv::core::images
