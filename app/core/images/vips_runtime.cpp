#include "core/images/vips_runtime.h"

#include <stdexcept>
#include <string>

namespace kv::core::images {
namespace {

struct VipsRuntime {
    bool started = false;
    std::string error;

    VipsRuntime()
    {
        if (VIPS_INIT("kavisto") != 0) {
            error = vips_error_buffer();
            vips_error_clear();
            return;
        }
        // Parallelism comes from running several jobs at once, not from splitting one.
        vips_concurrency_set(1);
        // Every job reads its files once; a cache would only keep stale decodes of files that
        // change on disk under the same name.
        vips_cache_set_max(0);
        started = true;
    }
};

} // namespace

void ensureVipsStarted()
{
    static const VipsRuntime runtime; // thread-safe one-time start
    if (!runtime.started)
        throw std::runtime_error("libvips could not be started: " + runtime.error);
}

QByteArray takeBlobBytes(VipsBlob* blob)
{
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

} // namespace kv::core::images
