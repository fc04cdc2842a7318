// libvips is started once for the whole program, on the main thread before any image job (a
// start still under way on a worker while the program ends aborts it). Image jobs run one per
// worker thread, so libvips itself uses one thread inside a job.
//
// Only the picture formats the program accepts reach a decoder: JPEG, PNG, WebP and GIF. Every
// other libvips loader (SVG, TIFF, ...) is blocked at start and its dynamic modules (ImageMagick,
// PDF, HEIF, ...) are never loaded, so a file whose content is in another format fails to load
// whatever its name. libvips' own warnings go
// to the kavisto.images category at debug instead of the console.
#pragma once

#include <QByteArray>

#include <vips/vips8>

namespace kv::core::images {

// Starts libvips on first call (later calls return at once); throws std::runtime_error when
// libvips cannot start.
void ensureVipsStarted();

// Whether `loader` (a loader's class name, as vips_foreign_find_load_source gives it, or its
// nickname) decodes one of the accepted formats.
bool isAcceptedLoader(const char* loader);

// The bytes of a buffer libvips saved into; the blob is released.
QByteArray takeBlobBytes(VipsBlob* blob);

} // namespace kv::core::images
