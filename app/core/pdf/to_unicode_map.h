// The ToUnicode map of a composite font with two-byte codes: a CMap that tells, for each code
// the font shows, the text it stands for, so readers can extract, copy and search the text.
#pragma once

#include <QByteArray>

#include <map>

namespace kv::core::pdf {

// `characters`: each code shown and the character it shows.
QByteArray toUnicodeMap(const std::map<char16_t, char32_t>& characters);

} // namespace kv::core::pdf
