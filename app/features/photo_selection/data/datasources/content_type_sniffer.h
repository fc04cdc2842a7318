// The content type of a file by its first bytes, not its name: a compressed copy named ".png"
// holds JPEG data.
#pragma once

#include <QByteArray>
#include <QString>

namespace kv::photo_selection {

// "application/octet-stream" for bytes of no known image kind.
QString contentTypeOfBytes(const QByteArray& head);
// Reads the file's first bytes; throws std::runtime_error when the file cannot be read.
QString contentTypeOfFile(const QString& path);

} // namespace kv::photo_selection
