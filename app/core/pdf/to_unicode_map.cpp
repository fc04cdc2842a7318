/*
 * Builds the CMap text in one pass: a fixed header, the map's entries in blocks of at most 100,
 * then a fixed trailer. Codes come out in ascending order because std::map iterates that way, and
 * an empty map gives no block at all.
 */
#include "core/pdf/to_unicode_map.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace kv::core::pdf {
namespace {

// A CMap holds at most this many entries between one beginbfchar and its endbfchar.
constexpr std::ptrdiff_t kEntriesPerBlock = 100;

QByteArray hex(char16_t unit)
{
    // Padded to four digits to match the two-byte code space: 0x41 becomes 0041.
    return QByteArray::number(unit, 16).toUpper().rightJustified(4, '0');
}

} // namespace

QByteArray toUnicodeMap(const std::map<char16_t, char32_t>& characters)
{
    QByteArray map("/CIDInit /ProcSet findresource begin\n"
                   "12 dict begin\n"
                   "begincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n"
                   "/CMapType 2 def\n"
                   "1 begincodespacerange\n"
                   "<0000> <FFFF>\n"
                   "endcodespacerange\n");
    for (auto entry = characters.begin(); entry != characters.end();) {
        // The block's opening line states its size, so it is worked out first: 250 entries give
        // blocks of 100, 100 and 50.
        const std::ptrdiff_t count = std::min(kEntriesPerBlock, std::distance(entry, characters.end()));
        map += QByteArray::number(count) + " beginbfchar\n";
        for (std::ptrdiff_t i = 0; i < count; ++i, ++entry) {
            // Code 3 showing U+1F600 pairs 0003 with D83DDE00.
            map += '<' + hex(entry->first) + "> <";
            // UTF-16BE: a character beyond the BMP as its surrogate pair.
            for (const QChar unit : QString::fromUcs4(&entry->second, 1))
                map += hex(unit.unicode());
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}

} // namespace kv::core::pdf
