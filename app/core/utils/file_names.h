// Names for files written beside others: numbered free names ("x (2).jpg") that never replace
// a file, and short temporary names, all within the file systems' 255-byte name limit.
#pragma once

#include <QString>

#include <functional>

namespace kv::core {

// The longest file name, in bytes of its encoded form, that the file systems take.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// "x.jpg" for 1 and below, then "x (2).jpg", "x (3).jpg", ...; "x (2)" without an extension.
// The part before the extension is shortened when the numbered name would be too long.
QString numberedFileName(const QString& fileName, int number);

// The path in `folder` of the first numbered name of `fileName` that `isTaken` does not refuse.
QString freeFilePath(
    const QString& folder, const QString& fileName, const std::function<bool(const QString& path)>& isTaken);

// A hidden, short, random name in `folder` for a file being written before it takes its place.
QString temporaryFilePath(const QString& folder);

} // namespace kv::core
