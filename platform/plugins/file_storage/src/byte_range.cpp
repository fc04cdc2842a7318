/*
 * Turns a Range header's value and an object's size into one slice of bytes, the whole object or
 * an unsatisfiable result. The text is trimmed, checked for its unit and split at the first dash,
 * then fitted to the size. A whole result leaves offset and length at zero, so the caller takes
 * the length from the size.
 */
#include "byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kv::file_storage {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only: no sign, no space, no overflow.
std::optional<qint64> number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing must reach the end of the text, so "12x" is no number; a value too large for qint64
    // comes back as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool startsWithBytesUnit(std::string_view text)
{
    constexpr std::string_view unit = "bytes=";
    if (text.size() < unit.size())
        return false;
    for (size_t i = 0; i < unit.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != unit[i])
            return false;
    }
    return true;
}

} // namespace

ByteRange requestedRange(std::string_view header, qint64 size)
{
    const ByteRange whole;
    const ByteRange unsatisfiable{ByteRange::Kind::unsatisfiable};
    header = trimmed(header);
    if (!startsWithBytesUnit(header))
        return whole;
    const std::string_view rangeText = trimmed(header.substr(6));
    if (rangeText.find(',') != std::string_view::npos)
        return whole;
    const size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos)
        return whole;
    const std::string_view firstText = trimmed(rangeText.substr(0, dash));
    const std::string_view lastText = trimmed(rangeText.substr(dash + 1));

    if (firstText.empty()) {
        // The last n bytes.
        const auto suffix = number(lastText);
        if (!suffix)
            return whole;
        if (*suffix == 0 || size == 0)
            return unsatisfiable;
        // With size 1000, "-50" gives offset 950 and length 50, while "-2000" is cut to 1000 and
        // starts at 0.
        const qint64 length = std::min(*suffix, size);
        return {ByteRange::Kind::part, size - length, length};
    }
    const auto first = number(firstText);
    if (!first)
        return whole;
    qint64 last = size - 1;
    if (!lastText.empty()) {
        const auto given = number(lastText);
        // A reversed range counts as malformed before the size is looked at: "2000-1500" of 1000
        // bytes yields the whole object, not unsatisfiable.
        if (!given || *given < *first)
            return whole;
        last = std::min(*given, size - 1);
    }
    // An empty object ends here for every numeric start, since even 0 is not below its size.
    if (*first >= size)
        return unsatisfiable;
    // Both ends are inclusive, hence the + 1: "900-1999" of 1000 bytes has last 999 and length
    // 100.
    return {ByteRange::Kind::part, *first, last - *first + 1};
}

} // namespace kv::file_storage
