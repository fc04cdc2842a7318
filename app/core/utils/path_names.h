// The parts of a path as text, without asking the file system.
#pragma once

#include <QString>

namespace kv::core {

// The text after the last "/": the whole path when it has none.
inline QString baseNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace kv::core
