// Sentinels that the store replaces when it writes, and write options.
#pragma once

#include "kavisto/channels/value.h"

namespace kv::cloud {

// Document data: string keys in insertion order.
using Fields = ValueMap;

struct FieldValue {
    // Replaced by the commit time of the write.
    static Value serverTimestamp();
    // Removes the field (update, or set with merge).
    static Value deleteField();

    static bool isServerTimestamp(const Value& value);
    static bool isDeleteField(const Value& value);
};

struct SetOptions {
    // Merge the given fields into the document (maps deeply) instead of replacing it.
    bool merge = false;
};

} // namespace kv::cloud
