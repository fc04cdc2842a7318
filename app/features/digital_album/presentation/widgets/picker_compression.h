// Shrinking a large picked image before it becomes an album page: the longer side brought to
// 2048 pixels (cubic, JPEG quality 75), or the bytes kept as picked when it is already within
// 2048. The copy goes into a fresh folder of its own under the temporary folder as
// "compressed_<picked name>", so no two picks ever share or replace a copy. Blocks: worker
// threads only.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace kv::digital_album {

inline constexpr int kPickerMaxSide = 2048;
inline constexpr int kPickerJpegQuality = 75;

// The size a picture of `size` is brought to; its own size when the longer side is at most
// 2048. Halves round away from zero.
QSize pickerTargetSize(QSize size);

struct PickerCompression {
    bool isSuccess = false;
    // The copy's path when isSuccess.
    QString copyPath;
    // The copy holds the picked bytes unchanged (the picture was within 2048 pixels).
    bool unchanged = false;
    QString errorMessage;
};

// Refuses what is not a regular file of at most kMaxPictureFileBytes before reading anything;
// then decodes the file (only as much as the size needs), re-encodes it when it is larger than
// 2048 pixels, writes the copy under `temporaryFolder`. A picture that does not decode answers
// "Could not decode image".
PickerCompression compressPickedImage(const QString& path, const QString& temporaryFolder);

} // namespace kv::digital_album
