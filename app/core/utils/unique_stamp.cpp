/*
 * Gives each caller a rising stamp from one atomic shared between threads.
 */
#include "core/utils/unique_stamp.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace kv::core {

qint64 nextUniqueMillis()
{
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 stamp = 0;
    // After 1000, with the clock at 998, the stamp is 1001. A failed exchange reloads `previous`,
    // and the stamp is worked out anew.
    do {
        stamp = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, stamp));
    return stamp;
}

} // namespace kv::core
