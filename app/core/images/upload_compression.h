// The smaller JPEG copies of pictures made before an upload (photo-selection sync, portfolio
// pictures): at most 1080 px wide, cubic, quality 70, upright. The worker side of
// AppFunctions::compressFiles.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace kv::core::images {

inline constexpr int kUploadCopyMaxWidth = 1080;
inline constexpr int kUploadCopyQuality = 70;

// The copy's size: the picture's own when it is at most 1080 wide (never enlarged), else
// 1080 wide with the height in proportion, halves rounded away from zero.
QSize uploadCopySize(QSize upright);

// For each path, in order: its copy, or the path itself when the name is not ".jpg", ".jpeg",
// ".png" or ".webp" or the picture does not decode, encode or write. The copies go into one
// new folder "kavisto-compressed-XXXXXX" under `temporaryFolder`, made on the first copy,
// under the input's own base name; a base name met again in the same call goes into a
// numbered sub-folder ("2/x.jpg"), so no copy replaces another. Blocks: run on a worker thread.
QStringList compressForUpload(const QStringList& paths, const QString& temporaryFolder);

} // namespace kv::core::images
