#include "core/images/vips_runtime.h"

#include "core/logging/log_categories.h"

#include <QDebug>

#include <vips/vector.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace kv::core::images {
namespace {

// The loaders of the accepted formats; each comes as a file, a buffer and a source loader.
constexpr std::string_view kAcceptedLoaders[] = {"jpegload", "pngload", "webpload", "gifload"};
constexpr std::string_view kLoaderKinds[] = {"", "_buffer", "_source"};

// A warning of libvips (a picture's odd EXIF entry, a damaged end of file) concerns one file and
// is for whoever looks into that file; the decode that fails reports itself.
void logVipsMessage(const gchar* /*domain*/, GLogLevelFlags level, const gchar* message, gpointer /*data*/)
{
    const QString text = QString::fromUtf8(message).trimmed();
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        qCWarning(lcImages).noquote() << "🖼️ libvips:" << text;
    else
        qCDebug(lcImages).noquote() << "🖼️ libvips:" << text;
}

void allowOnlyAcceptedLoaders()
{
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    // Blocking goes by class name; the nicknames are what stays the same across builds.
    for (std::string_view loader : kAcceptedLoaders) {
        for (std::string_view kind : kLoaderKinds) {
            const std::string nickname = std::string(loader) + std::string(kind);
            if (const GType type = vips_type_find("VipsOperation", nickname.c_str()))
                vips_operation_block_set(g_type_name(type), FALSE);
        }
    }
}

// The dynamic modules (ImageMagick, poppler, libheif, libjxl, OpenSlide) hold only loaders that
// stay blocked. libvips looks for them under the prefix VIPSHOME names, so pointing it at a path
// that cannot exist keeps their code out of the process altogether.
bool startWithoutModules()
{
    const bool wasSet = qEnvironmentVariableIsSet("VIPSHOME");
    const QByteArray previous = qgetenv("VIPSHOME");
    qputenv("VIPSHOME", "/proc/self/no-vips-modules");
    const bool started = VIPS_INIT("kavisto") == 0;
    if (wasSet)
        qputenv("VIPSHOME", previous);
    else
        qunsetenv("VIPSHOME");
    return started;
}

struct VipsRuntime {
    bool started = false;
    std::string error;

    VipsRuntime()
    {
        g_log_set_handler("VIPS",
                          GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE
                                         | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          logVipsMessage, nullptr);
        if (!startWithoutModules()) {
            error = vips_error_buffer();
            vips_error_clear();
            return;
        }
        allowOnlyAcceptedLoaders();
        // Parallelism comes from running several jobs at once, not from splitting one.
        vips_concurrency_set(1);
        // Every job reads its files once; a cache would only keep stale decodes of files that
        // change on disk under the same name.
        vips_cache_set_max(0);
        // liborc frees compiled programs without a lock and libvips frees them, as operations go,
        // on whichever thread: compressions side by side now and then corrupted the heap.
        vips_vector_set_enabled(FALSE);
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

bool isAcceptedLoader(const char* loader)
{
    if (!loader)
        return false;
    const GType type = g_type_from_name(loader);
    const char* nickname = type != 0 ? vips_nickname_find(type) : nullptr;
    const std::string_view name = nickname ? nickname : loader;
    for (std::string_view accepted : kAcceptedLoaders) {
        for (std::string_view kind : kLoaderKinds) {
            if (name.size() == accepted.size() + kind.size() && name.starts_with(accepted) && name.ends_with(kind))
                return true;
        }
    }
    return false;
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
