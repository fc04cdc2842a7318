// How long and how often the storing of one photo may take, by the size of its file. Sizes are
// counted in megabytes of 1,048,576 bytes, and a bound belongs to the class below it.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kv::distribution::upload_limits {

inline constexpr int64_t kMegabyte = 1024 * 1024;

// Attempts of one photo upload: 5 over 50 MB, else 4.
int attempts(int64_t bytes);
// The step of the waits between attempts: 5 s over 20 MB, else 3 s.
std::chrono::seconds baseDelay(int64_t bytes);
// The limit of one attempt: 1 min up to 1 MB, 2 up to 5, 5 up to 20, 15 up to 50, 30 up to
// 100, else 60.
std::chrono::minutes attemptLimit(int64_t bytes);
// The wait before attempt n + 1 after attempt n failed with an error whose decisive text is
// `reason`: "stuck" or "timeout" base × n × 2, "cancelled" or "backgrounding" 2 s, else base × n.
std::chrono::milliseconds waitAfterFailure(const QString& reason, std::chrono::seconds base, int attempt);
// The repository's limit for storing a photo with all its attempts: 5 min up to 5 MB, 15 up to
// 20, 30 up to 50, 45 up to 100, else 60.
std::chrono::minutes photoStoreLimit(int64_t bytes);

// How long the face service may take for a source file of this size: none from 20 MB (it is not
// asked), 60 s over 10 MB, else 30 s.
std::optional<std::chrono::seconds> faceRecognitionLimit(int64_t sourceBytes);

} // namespace kv::distribution::upload_limits
