// libvips is started once for the whole program, from whichever thread first needs it. Image
// jobs run one per worker thread, so libvips itself uses one thread inside a job.
#pragma once

#include <QByteArray>

#include <vips/vips8>

namespace kv::core::images {

// Starts libvips on first call (later calls return at once); throws std::runtime_error when
// libvips cannot start.
void ensureVipsStarted();

// The bytes of a buffer libvips saved into; the blob is released.
QByteArray takeBlobBytes(VipsBlob* blob);

} // namespace kv::core::images
