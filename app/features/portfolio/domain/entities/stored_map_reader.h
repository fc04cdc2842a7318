// Strict reading of a stored portfolio map, bound to the map and its name: every field must be
// present with its own kind, and nothing is filled in or repaired. A broken rule throws
// std::invalid_argument naming the map and the field. The reads are the core map reader's.
#pragma once

#include "core/models/map_reading.h"
#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"
#include "features/portfolio/domain/entities/value_parts.h"
#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace kv::portfolio {

class StoredMapReader {
public:
    // `what` names the map in errors ("portfolio", "gallery item", ...).
    StoredMapReader(const ValueMap& map, const char* what) : m_map(map), m_what(what) {}

    // Present, and text.
    QString text(const char* key) const;
    // Missing or null is none; anything else must be text.
    std::optional<QString> optionalText(const char* key) const;
    // An integer; a real is refused.
    int64_t integer(const char* key) const;
    // Missing or null is none; anything else must be a real (an integer is refused).
    std::optional<double> optionalReal(const char* key) const;
    bool yesNo(const char* key) const;
    // ISO-8601 text (a date alone, or with a time and an optional zone), as local time.
    core::DateTime date(const char* key) const;
    // Null or missing is none; anything else as date().
    std::optional<core::DateTime> optionalDate(const char* key) const;
    const ValueMap& map(const char* key) const;
    // An array of texts.
    SharedList<QString> texts(const char* key) const;

    // An array of maps, each read by `read`, in array order.
    template <class T>
    SharedList<T> list(const char* key, T (*read)(const ValueMap&)) const
    {
        const ValueList& elements = core::map_reading::requireMapList(m_map, m_what, key);
        QList<T> items;
        items.reserve(qsizetype(elements.size()));
        for (const Value& element : elements)
            items.append(read(element.toMap()));
        return makeList(std::move(items));
    }

    // Exactly the name of one member, letter case included.
    template <class E>
    E member(const char* key) const
    {
        const std::optional<E> found = memberNamed<E>(text(key));
        if (!found)
            fail(key, "is not a member name");
        return *found;
    }

private:
    [[noreturn]] void fail(const char* key, const char* problem) const;

    const ValueMap& m_map;
    const char* m_what;
};

} // namespace kv::portfolio
