/*
 * Recognises pictures and PDFs by their leading bytes and gives file names the matching extension.
 * contentTypeOf() tries the fixed signatures, then isoMediaImageType(), and falls back on
 * kOctetStream. contentTypeOfFile() passes it the first kSniffLength bytes of a file, while
 * fileNameForContent() looks its answer up in extensionsByType(). A type added to contentTypeOf()
 * therefore needs a row in that table too, or names of that kind stay unchanged.
 */
#include "core/utils/content_type.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace kv::core {
namespace {

// Enough for every signature below, and for the brands of an ISO media "ftyp" box.
constexpr qsizetype kSniffLength = 64;

bool startsWith(const QByteArray& bytes, qsizetype offset, QByteArrayView signature)
{
    // The size test comes first so that memcmp never reads past the end of short input.
    return bytes.size() >= offset + signature.size()
        && std::memcmp(bytes.constData() + offset, signature.data(), size_t(signature.size())) == 0;
}

// HEIF-family files (HEIC, AVIF) open with an "ftyp" box naming their brands.
QString isoMediaImageType(const QByteArray& bytes)
{
    // Twelve bytes are the least that hold the box size, "ftyp" and the major brand.
    if (!startsWith(bytes, 4, "ftyp") || bytes.size() < 12)
        return {};
    // The box size is big-endian: 00 00 00 18 is 24, which gives brands at 8, 16 and 20. The uchar
    // casts keep bytes from 0x80 up from turning negative.
    const auto boxSize = qsizetype((uchar(bytes[0]) << 24) | (uchar(bytes[1]) << 16) | (uchar(bytes[2]) << 8) | uchar(bytes[3]));
    const qsizetype end = std::min(bytes.size(), boxSize);
    bool heif = false;
    // The major brand at 8, then the compatible brands from 16.
    for (qsizetype at = 8; at + 4 <= end; at += (at == 8 ? 8 : 4)) {
        const QByteArray brand = bytes.sliced(at, 4);
        if (brand == "avif" || brand == "avis")
            return QStringLiteral("image/avif");
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" || brand == "hevx")
            return QStringLiteral("image/heic");
        // A general brand is only remembered, since a later one may be more precise: "mif1"
        // followed by "heic" gives image/heic.
        if (brand == "mif1" || brand == "msf1" || brand == "heif")
            heif = true;
    }
    return heif ? QStringLiteral("image/heif") : QString();
}

// The extensions that name each kind, the usual one first.
const QHash<QString, QStringList>& extensionsByType()
{
    // The keys must equal the strings contentTypeOf() returns. The first extension is the one
    // appended to a name; the others are merely accepted, so "a.heic" with only general HEIF
    // brands keeps its name.
    static const QHash<QString, QStringList> table{
        {QStringLiteral("image/jpeg"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif")}},
        {QStringLiteral("image/png"), {QStringLiteral("png")}},
        {QStringLiteral("image/gif"), {QStringLiteral("gif")}},
        {QStringLiteral("image/webp"), {QStringLiteral("webp")}},
        {QStringLiteral("image/bmp"), {QStringLiteral("bmp")}},
        {QStringLiteral("image/tiff"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
        {QStringLiteral("image/heic"), {QStringLiteral("heic")}},
        {QStringLiteral("image/heif"), {QStringLiteral("heif"), QStringLiteral("heic")}},
        {QStringLiteral("image/avif"), {QStringLiteral("avif")}},
        {QStringLiteral("application/pdf"), {QStringLiteral("pdf")}},
    };
    return table;
}

} // namespace

QString fileNameForContent(const QString& name, const QByteArray& bytes)
{
    const auto known = extensionsByType().constFind(contentTypeOf(bytes));
    if (known == extensionsByType().constEnd())
        return name;
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    if (!extension.isEmpty() && known->contains(extension.toLower()))
        return name;
    // Only a short run of letters and digits after the last dot is an extension: the rest of
    // "Smith.Wedding day" is part of the stem.
    const bool isExtension = extension.size() <= 5
        && std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.isLetterOrNumber(); });
    // "Smith.Wedding day" gets ".jpg" appended whole. An empty extension passes the test, so
    // "scan." loses its dot and becomes "scan.jpg", not "scan..jpg".
    if (dot >= 0 && !isExtension)
        dot = -1;
    const QString stem = dot < 0 ? name : name.left(dot);
    return stem + QLatin1Char('.') + known->first();
}

QString contentTypeOf(const QByteArray& bytes)
{
    if (startsWith(bytes, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n"))
        return QStringLiteral("image/png");
    if (startsWith(bytes, 0, "GIF87a") || startsWith(bytes, 0, "GIF89a"))
        return QStringLiteral("image/gif");
    // Bytes 4 to 7 hold the RIFF size and vary; "WEBP" at 8 tells the picture from other RIFF
    // files such as WAV.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return QStringLiteral("image/webp");
    // Two letters alone are a weak sign, so the 14 bytes of a full BMP file header are required as
    // well.
    if (startsWith(bytes, 0, "BM") && bytes.size() >= 14)
        return QStringLiteral("image/bmp");
    // The explicit length keeps the zero byte in the signature; a plain literal would end there,
    // leaving "MM" to match far too much.
    if (startsWith(bytes, 0, QByteArrayView("II*\0", 4)) || startsWith(bytes, 0, QByteArrayView("MM\0*", 4)))
        return QStringLiteral("image/tiff");
    if (startsWith(bytes, 0, "%PDF-"))
        return QStringLiteral("application/pdf");
    if (const QString type = isoMediaImageType(bytes); !type.isEmpty())
        return type;
    return kOctetStream;
}

QString contentTypeOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kOctetStream;
    // An empty file or a failed read gives no bytes, which ends as kOctetStream.
    return contentTypeOf(file.read(kSniffLength));
}

} // namespace kv::core
