// The picture that an album page is made of: a picked photo whose longer side is at most 2048 px
// goes as it is; a larger one is reduced to 2048 on its longer side (cubic, JPEG quality 75).
// Nothing is ever enlarged. Worker threads only.
#pragma once

#include <QSize>
#include <QString>

class QThreadPool;

namespace kv::digital_album {

inline constexpr int kAlbumPageLongSide = 2048;
inline constexpr int kAlbumPageQuality = 75;

// The stored size: `upright` itself up to 2048 on the longer side, else 2048 on the longer side
// and the other in proportion, halves rounded away from zero.
QSize albumPageSize(QSize upright);

// Decodes the picture at `path` (throws core::images::UndecodableImage when it does not) and,
// when it is larger than a page, writes the reduced JPEG to `copyPath` and answers true. Answers
// false when the picture is kept as it is; nothing is written then.
bool prepareAlbumPageImage(const QString& path, const QString& copyPath);

// The workers of that picture work. A pool of its own: a batch of long decodes on the global pool
// would hold up the short jobs that Qt runs there while the UI thread waits.
QThreadPool* albumPageWorkers();

} // namespace kv::digital_album
