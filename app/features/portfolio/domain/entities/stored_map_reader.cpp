/*
 * Forwards each typed read to the core map reading functions, adding the held map and its name so
 * that errors can say where they arose. The reader keeps a reference to the map and the bare name
 * pointer, so both must outlive it.
 */
#include "features/portfolio/domain/entities/stored_map_reader.h"

#include <stdexcept>
#include <string>

namespace kv::portfolio {

namespace reading = core::map_reading;

// Called by member() once the text was read but matched no enumerator.
void StoredMapReader::fail(const char* key, const char* problem) const
{
    throw std::invalid_argument(std::string(m_what) + " field \"" + key + "\" " + problem);
}

QString StoredMapReader::text(const char* key) const
{
    return reading::requireText(m_map, m_what, key);
}

std::optional<QString> StoredMapReader::optionalText(const char* key) const
{
    return reading::optionalText(m_map, m_what, key);
}

int64_t StoredMapReader::integer(const char* key) const
{
    return reading::requireInteger(m_map, m_what, key);
}

std::optional<double> StoredMapReader::optionalReal(const char* key) const
{
    return reading::optionalReal(m_map, m_what, key);
}

bool StoredMapReader::yesNo(const char* key) const
{
    return reading::requireBool(m_map, m_what, key);
}

core::DateTime StoredMapReader::date(const char* key) const
{
    return reading::requireDate(m_map, m_what, key);
}

std::optional<core::DateTime> StoredMapReader::optionalDate(const char* key) const
{
    return reading::optionalDate(m_map, m_what, key);
}

// Returns a reference, not a copy, so use it while the map being read is alive.
const ValueMap& StoredMapReader::map(const char* key) const
{
    return reading::requireMap(m_map, m_what, key);
}

SharedList<QString> StoredMapReader::texts(const char* key) const
{
    // Makes a new shared list on each call, so two reads of one key give lists that do not compare
    // equal.
    return makeList(reading::requireTextList(m_map, m_what, key));
}

} // namespace kv::portfolio
