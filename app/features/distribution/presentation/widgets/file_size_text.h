// Byte counts as the photo tiles and the preview show them: "512B", "1.5KB", "5120.0MB".
#pragma once

#include <QString>

#include <cstdint>

namespace kv::distribution {

// Below 1024 the bytes, up to 1048575 KB with one decimal, above that MB with one decimal.
QString formatFileSize(int64_t bytes);

} // namespace kv::distribution
