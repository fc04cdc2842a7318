/*
 * Builds ids from the clock, made distinct by random bytes for distributions and by a process-wide
 * rising counter for photos.
 */
#include "features/distribution/domain/entities/distribution_ids.h"

#include "core/utils/date_time.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace kv::distribution {

int64_t uniqueMicroseconds()
{
    static std::atomic<int64_t> last{0};
    const int64_t now = core::DateTime::now().microsecondsSinceEpoch();
    int64_t previous = last.load();
    int64_t next = 0;
    // With last at 1000 and a clock reading 900 or 1000, next is 1001. If another thread stored
    // first, the exchange reloads previous and next is worked out again.
    do {
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

QString newPhotoId()
{
    const int64_t micros = uniqueMicroseconds();
    return QStringLiteral("photo_%1_%2").arg(micros / 1000).arg(micros);
}

QString newDistributionId()
{
    // A negative result alone means failure; repeated calls answer 1.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    // Two digits per byte and the closing zero: 33 characters.
    char hex[2 * sizeof random + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    return QStringLiteral("dist_%1_%2")
        .arg(core::DateTime::now().millisecondsSinceEpoch())
        .arg(QString::fromLatin1(hex));
}

} // namespace kv::distribution
