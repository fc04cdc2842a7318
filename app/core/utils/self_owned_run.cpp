/*
 * Queues the run's work, awaits it and then schedules the object's deletion.
 */
#include "core/utils/self_owned_run.h"

#include "core/logging/log_categories.h"

#include <QMetaObject>

namespace kv::core {

void SelfOwnedRun::startLater()
{
    // With the run as context, Qt drops the queued call if the run is destroyed first.
    QMetaObject::invokeMethod(this, [this] { runThenDelete(); }, Qt::QueuedConnection);
}

QCoro::Task<void> SelfOwnedRun::runThenDelete()
{
    try {
        // The queued call ignores the returned task, so an error is caught and logged here, and
        // deletion still follows.
        co_await run();
    } catch (...) {
        qCWarning(lcHandover).noquote() << "⚠️ A run broke off:" << errorText(std::current_exception());
    }
    deleteLater();
}

} // namespace kv::core
