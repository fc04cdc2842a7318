// Writing a stored portfolio map: every key every time, none as an explicit null.
#pragma once

#include "core/utils/date_time.h"
#include "features/portfolio/domain/entities/portfolio_enums.h"
#include "features/portfolio/domain/entities/value_parts.h"
#include "kavisto/channels/value.h"

#include <optional>

namespace kv::portfolio {

// Builds the map through chained put calls that end in take. Entries are appended in call order
// without looking for an earlier one, so each key must be put once.
class StoredMapWriter {
public:
    // The count is a capacity hint, not a limit.
    explicit StoredMapWriter(size_t keys) { m_map.reserve(keys); }

    // The other overloads end here after turning their argument into a Value.
    StoredMapWriter& put(const char* key, Value value)
    {
        m_map.emplace_back(Value(QString::fromLatin1(key)), std::move(value));
        return *this;
    }
    StoredMapWriter& put(const char* key, const QString& text) { return put(key, Value(text)); }
    StoredMapWriter& put(const char* key, const std::optional<QString>& text)
    {
        return put(key, text ? Value(*text) : Value());
    }
    // Always a real, also for a whole number.
    StoredMapWriter& put(const char* key, const std::optional<double>& real)
    {
        return put(key, real ? Value(*real) : Value());
    }
    // Dates are stored as ISO text, the form that the reader's date() expects.
    StoredMapWriter& put(const char* key, const core::DateTime& date) { return put(key, Value(date.toIsoString())); }
    StoredMapWriter& put(const char* key, const std::optional<core::DateTime>& date)
    {
        return put(key, date ? Value(date->toIsoString()) : Value());
    }
    // Stored by name, so reordering enumerators leaves old maps readable and renaming one does
    // not. Without the constraint this template would also catch types meant for other overloads,
    // such as bool.
    template <class E>
        requires std::is_enum_v<E>
    StoredMapWriter& put(const char* key, E member)
    {
        return put(key, Value(memberName(member)));
    }
    StoredMapWriter& put(const char* key, const SharedList<QString>& texts)
    {
        // itemsOf gives an empty list for a null pointer, so a missing list is written as an empty
        // array, not as null.
        ValueList array;
        array.reserve(size_t(itemsOf(texts).size()));
        for (const QString& text : itemsOf(texts))
            array.emplace_back(text);
        return put(key, Value(std::move(array)));
    }
    // Each item as its map, in list order.
    template <class T>
    StoredMapWriter& put(const char* key, const SharedList<T>& items)
    {
        ValueList array;
        array.reserve(size_t(itemsOf(items).size()));
        for (const T& item : itemsOf(items))
            array.emplace_back(item.toMap());
        return put(key, Value(std::move(array)));
    }

    // Moves the map out, so call it once, as the last step.
    ValueMap take() { return std::move(m_map); }

private:
    ValueMap m_map;
};

} // namespace kv::portfolio
