// Decoding picture files with libvips, for the image jobs of every feature (upload copies,
// thumbnails, album pages). A job reads the header first, picks the size it wants from the
// upright size, then decodes at that size: the file shrinks while it loads, so a large photo
// never sits in memory at full size. Worker threads only; never on the UI thread.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <vips/vips8>

#include <stdexcept>

namespace kv::core::images {

// Pictures above this many pixels (by their header) are refused instead of exhausting memory.
inline constexpr qint64 kMaxDecodablePixels = 250'000'000;

// A file that cannot be decoded: unreadable, broken, or too large.
class UndecodableImage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's data is in no picture format that libvips knows, or in one the program does not
// accept (vips_runtime.h).
class UnknownImageFormat : public UndecodableImage {
public:
    using UndecodableImage::UndecodableImage;
};

struct ImageHeader {
    QString path;
    QString loader;      // the libvips loader, e.g. "jpegload_source"
    QSize storedSize;    // as stored, before the EXIF orientation applies
    int orientation = 1; // EXIF orientation, 1 to 8
    QByteArray exif;     // the EXIF block as stored ("Exif\0\0" first), empty when there is none
    bool interlaced = false; // stored progressively: a progressive JPEG, an interlaced PNG
    // What its decoder holds for the whole picture before it gives the first line, whatever the
    // shrink: a progressive JPEG's coefficients, two bytes for each sample of each plane. 0 for
    // the others, which decode line by line.
    qint64 wholePictureBytes = 0;

    QSize uprightSize() const;
};

// Reads the header only (the format comes from the content, not the name). Throws
// UnknownImageFormat or UndecodableImage.
ImageHeader readImageHeader(const QString& path);

// Whether a decoded picture must carry the file's metadata, or is only shown.
enum class Metadata { Kept, NotNeeded };

// The picture upright by its EXIF orientation (the orientation tag removed, the rest of the
// metadata kept unless not needed), resampled with `kernel` to exactly `uprightSize`, held in
// memory. Throws UndecodableImage when the data does not decode.
vips::VImage decodeUpright(const ImageHeader& header, QSize uprightSize, VipsKernel kernel,
                           Metadata metadata = Metadata::Kept);

// As decodeUpright, but a picture that needs no turning is not held in memory: it decodes while
// its one reader (an encoder) takes its pixels, so the two overlap. Read it once, in this job;
// a failure to decode then comes from the reader.
vips::VImage streamUpright(const ImageHeader& header, QSize uprightSize, VipsKernel kernel);

// The picture upright, fitted into a `side` × `side` square (never enlarged) by libvips'
// thumbnail operation, which shrinks while it loads; held in memory. A progressive JPEG at least
// eight times that size is read from its DC values instead and keeps no metadata. Throws
// UndecodableImage.
vips::VImage decodeThumbnail(const ImageHeader& header, int side);

} // namespace kv::core::images
