/*
 * Picks the unit with strict comparisons, so 1023 gives "1023B" and 1024 gives "1.0KB"; a negative
 * count takes the first branch and prints as bytes.
 */
#include "features/distribution/presentation/widgets/file_size_text.h"

namespace kv::distribution {

QString formatFileSize(int64_t bytes)
{
    constexpr int64_t kKilo = 1024;
    constexpr int64_t kMega = 1024 * 1024;
    if (bytes < kKilo)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes < kMega)
        return QString::number(double(bytes) / double(kKilo), 'f', 1) + QStringLiteral("KB");
    return QString::number(double(bytes) / double(kMega), 'f', 1) + QStringLiteral("MB");
}

} // namespace kv::distribution
