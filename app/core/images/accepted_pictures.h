// Pictures read with Qt's image readers (downloaded album pages, portfolio and distribution
// images, a BMP on disk). Qt chooses a decoder by content among every image plugin the machine
// has (SVG, TIFF, ICNS…); here the format is told from the leading bytes first and only a format
// the program accepts is ever decoded, by its own reader.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QIODevice>
#include <QImageReader>

#include <memory>

namespace kv::core::images {

// A reader of `device` bound to the format its leading bytes name, when that is JPEG, PNG, GIF,
// WebP or BMP; null for anything else. It applies the EXIF orientation.
std::unique_ptr<QImageReader> acceptedPictureReader(QIODevice* device);

// `bytes` decoded when they hold an accepted picture; a null image otherwise.
QImage decodeAcceptedPicture(const QByteArray& bytes);
// The same on a worker thread, for the UI thread to await; a null image when anything fails.
QCoro::Task<QImage> decodeAcceptedPictureOnWorker(QByteArray bytes);

} // namespace kv::core::images
