/*
 * Tells an image's content type by comparing its first bytes with known signatures, where the
 * first match wins.
 */
#include "features/photo_selection/data/datasources/content_type_sniffer.h"

#include <QFile>

#include <stdexcept>

namespace kv::photo_selection {
namespace {

// Enough for every signature below.
constexpr qint64 kHeadSize = 16;

// The explicit length lets a signature contain null bytes, as the TIFF ones do. A head too short
// for the signature simply does not match, so an empty file ends up as "application/octet-stream".
bool at(const QByteArray& head, qsizetype offset, const char* signature, qsizetype length)
{
    return head.size() >= offset + length && head.mid(offset, length) == QByteArray(signature, length);
}

} // namespace

QString contentTypeOfBytes(const QByteArray& head)
{
    if (at(head, 0, "\xFF\xD8\xFF", 3))
        return QStringLiteral("image/jpeg");
    if (at(head, 0, "\x89PNG\r\n\x1A\n", 8))
        return QStringLiteral("image/png");
    if (at(head, 0, "GIF87a", 6) || at(head, 0, "GIF89a", 6))
        return QStringLiteral("image/gif");
    // Other formats such as WAV also start with RIFF, so the kind at offset 8, after the four size
    // bytes, decides.
    if (at(head, 0, "RIFF", 4) && at(head, 8, "WEBP", 4))
        return QStringLiteral("image/webp");
    if (at(head, 0, "II*\0", 4) || at(head, 0, "MM\0*", 4))
        return QStringLiteral("image/tiff");
    // The first four bytes hold the box length, which varies, so the comparison starts after them.
    if (at(head, 4, "ftypheic", 8) || at(head, 4, "ftypheix", 8) || at(head, 4, "ftypmif1", 8))
        return QStringLiteral("image/heic");
    if (at(head, 0, "BM", 2))
        return QStringLiteral("image/bmp");
    return QStringLiteral("application/octet-stream");
}

QString contentTypeOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    return contentTypeOfBytes(file.read(kHeadSize));
}

} // namespace kv::photo_selection
