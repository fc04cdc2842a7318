// Identifiers of distributions and their photos, and the clock readings that name files.
#pragma once

#include <QString>

#include <cstdint>

namespace kv::distribution {

// "dist_<ms since the epoch>_<32 lower-case hex digits>": the random part (128 bits from
// libsodium) keeps the public share link, which carries the id, from being guessed.
QString newDistributionId();

// "photo_<ms>_<µs>", both since the epoch; the microseconds grow strictly within the run, so
// two photos never share an id, even when made by threads at the same moment.
QString newPhotoId();

// Microseconds since the epoch, strictly greater than every earlier answer of this run.
int64_t uniqueMicroseconds();

} // namespace kv::distribution
