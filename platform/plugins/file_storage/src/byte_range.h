// The part of an object a Range header asks for: one range of bytes ("bytes=0-99", "bytes=100-",
// "bytes=-50"). A header that is absent, malformed, of another unit or with several ranges asks
// for the whole object, which HTTP allows a server to answer instead.
#pragma once

#include <QtGlobal>

#include <string_view>

namespace kv::file_storage {

struct ByteRange {
    enum class Kind { whole, part, unsatisfiable };
    Kind kind = Kind::whole;
    qint64 offset = 0;
    qint64 length = 0;
};

// For an object of `size` bytes; `header` is the Range header's value, empty when there is none.
ByteRange requestedRange(std::string_view header, qint64 size);

} // namespace kv::file_storage
