// The content type of stored objects comes from their bytes, never from their names: a file
// named ".png" may hold JPEG data.
#pragma once

#include <QByteArray>
#include <QString>

namespace kv::core {

// "image/jpeg", "image/png", "image/gif", "image/webp", "image/heic", "image/heif",
// "image/avif", "image/bmp", "image/tiff" or "application/pdf" by the leading bytes;
// "application/octet-stream" for anything else.
QString contentTypeOf(const QByteArray& bytes);

// The same for the start of a file; "application/octet-stream" when it cannot be read.
QString contentTypeOfFile(const QString& path);

// `name` with the extension its bytes call for, the stem kept: "shot.png" holding JPEG bytes
// becomes "shot.jpg", "scan" becomes "scan.jpg". A name whose extension already fits its bytes
// ("a.JPEG"), and bytes of no known kind, keep the name.
QString fileNameForContent(const QString& name, const QByteArray& bytes);

inline const QString kOctetStream = QStringLiteral("application/octet-stream");

} // namespace kv::core
