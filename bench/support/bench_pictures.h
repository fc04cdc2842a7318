// Pictures a benchmark stores: small JPEGs that differ by seed, so no two decode alike.
#pragma once

#include <QByteArray>
#include <QSize>

namespace kv::bench {

// A diagonal gradient whose hues follow `seed`, as a JPEG of quality 85.
QByteArray gradientJpeg(int seed, QSize size);

} // namespace kv::bench
