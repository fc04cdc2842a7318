/*
 * Waits for the next completed(); an earlier one is missed, so result() checks m_completed first.
 */
#include "core/utils/completer.h"

#include <QCoroSignal>

namespace kv::core::detail {

QCoro::Task<void> waitForCompletion(CompleterSignal* signal)
{
    co_await qCoro(signal, &CompleterSignal::completed);
}

} // namespace kv::core::detail
