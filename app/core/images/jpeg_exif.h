// Edits the EXIF block of encoded JPEG bytes. libvips writes an orientation tag into every JPEG
// it saves with EXIF; an upright copy should carry none, so viewers never turn it again.
#pragma once

#include <QByteArray>

namespace kv::core::images {

// Removes the orientation entry (tag 0x0112) from the first IFD of the JPEG's EXIF block, in
// place. Bytes without EXIF, without the tag, or with a block that does not parse are left as
// they are.
void removeExifOrientation(QByteArray& jpeg);

} // namespace kv::core::images
