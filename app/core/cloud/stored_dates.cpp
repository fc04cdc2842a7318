/*
 * Rewrites two top-level date fields on a copy of the map, leaving the caller's map untouched.
 */
#include "core/cloud/stored_dates.h"

#include "core/cloud/timestamp.h"
#include "core/utils/date_time.h"

namespace kv::cloud {

Fields normalizeFirestoreMap(const Fields& data)
{
    Fields copy = data;
    for (auto& [key, value] : copy) {
        if (!key.isString())
            continue;
        if (key.toString() != QLatin1String("createdAt") && key.toString() != QLatin1String("updatedAt"))
            continue;
        // Anything that isn't a valid timestamp, such as existing date text, stays as it is.
        if (const auto stamp = Timestamp::fromValue(value))
            value = Value(core::DateTime::fromTimestamp(stamp->seconds(), stamp->nanoseconds()).toIsoString());
    }
    return copy;
}

} // namespace kv::cloud
