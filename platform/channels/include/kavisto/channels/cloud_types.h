// Extension types of the cloud plug-ins on the standard codec, and the field order of each.
// Storage types start at 140 (see storage_types.h).
#pragma once

#include "kavisto/channels/value.h"

#include <cstdint>

namespace kv::cloud_wire {

// Timestamp: [seconds (int), nanoseconds (int)]
inline constexpr uint8_t kTimestamp = 128;
// Server-timestamp sentinel: no fields; the store writes its commit time.
inline constexpr uint8_t kServerTimestamp = 129;
// Field-delete sentinel: no fields; the store removes the field.
inline constexpr uint8_t kDeleteField = 130;
// Document snapshot: [path (string), exists (bool), data (map, empty when missing),
//                     version (int, 0 when missing), createTime (Timestamp or null),
//                     updateTime (Timestamp or null)]
inline constexpr uint8_t kDocumentSnapshot = 131;
// Query snapshot: [documents (list of document snapshots)]
inline constexpr uint8_t kQuerySnapshot = 132;

inline bool isExtension(const Value& v, uint8_t type)
{
    return v.isExtension() && v.toExtension().type == type;
}

// The span of a timestamp, 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999Z: both sides
// refuse others, since their four-digit-year text form could not be read back.
inline constexpr int64_t kEarliestTimestampSeconds = -62'135'596'800;
inline constexpr int64_t kLatestTimestampSeconds = 253'402'300'799;
inline constexpr int64_t kLatestTimestampNanoseconds = 999'999'000;
inline constexpr const char* kTimestampSpan = "0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999Z";

inline constexpr bool timestampInSpan(int64_t seconds, int64_t nanoseconds)
{
    return seconds >= kEarliestTimestampSeconds
        && (seconds < kLatestTimestampSeconds
            || (seconds == kLatestTimestampSeconds && nanoseconds <= kLatestTimestampNanoseconds));
}

inline Value makeTimestamp(int64_t seconds, int32_t nanoseconds)
{
    return Value::extension(kTimestamp, {Value(seconds), Value(int64_t(nanoseconds))});
}

// Channel names and methods of the document store:
//   "get"    {path}                                  -> document snapshot
//   "commit" {writes: [...], preconditions: [...]}   -> null
//            write: {op: "set"|"update"|"delete"|"create", path, data (map), merge (bool)}
//            precondition: {path, version} (version 0: the document must not exist)
//   "query"  {collection, filters: [[field, value]...], documentIds: [...] or null,
//             orderBy: field or null, descending (bool), limit (int or null)} -> query snapshot
inline constexpr const char* kDocumentStoreChannel = "kavisto/document_store";
// Cloud core: "initializeApp" {apiKey, appId, messagingSenderId, projectId, storageBucket,
//                               iosBundleId} -> {name, dataRoot}
inline constexpr const char* kCloudCoreChannel = "kavisto/cloud_core";

} // namespace kv::cloud_wire
