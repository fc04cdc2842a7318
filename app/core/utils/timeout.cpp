#include "core/utils/timeout.h"

#include <QCoroSignal>
#include <QCoroTimer>

namespace kv::core::detail {
namespace {

// Rings the race's signal once `limit` has passed on `sleep`, unless the race ended before.
QCoro::Task<void> alarm(std::shared_ptr<RaceBase> race, std::chrono::milliseconds limit, Sleep sleep)
{
    co_await sleep(limit);
    race->timeUp = true;
    if (!race->done)
        Q_EMIT race->signal.finished();
}

} // namespace

QCoro::Task<void> waitForEnd(std::shared_ptr<RaceBase> race, std::chrono::milliseconds limit, const Sleep& sleep)
{
    if (!sleep) {
        co_await qCoro(&race->signal, &CompletionSignal::finished, limit);
        co_return;
    }
    alarm(race, limit, sleep); // detached; holds `race` itself
    if (!race->done && !race->timeUp)
        co_await qCoro(&race->signal, &CompletionSignal::finished);
}

} // namespace kv::core::detail

namespace kv::core {

QCoro::Task<void> sleepOn(const Sleep& sleep, std::chrono::milliseconds wait)
{
    if (sleep)
        return sleep(wait);
    return QCoro::sleepFor(wait);
}

} // namespace kv::core
