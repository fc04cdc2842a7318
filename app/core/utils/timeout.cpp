#include "core/utils/timeout.h"

#include <QCoroSignal>

namespace kv::core::detail {

QCoro::Task<bool> waitForSignal(CompletionSignal* signal, std::chrono::milliseconds limit)
{
    const auto result = co_await qCoro(signal, &CompletionSignal::finished, limit);
    co_return result.has_value();
}

} // namespace kv::core::detail
