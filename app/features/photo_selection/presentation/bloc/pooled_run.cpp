/*
 * Asks the device service for a pool size and, when that lookup throws a standard exception, logs
 * a warning and falls back to Qt's ideal thread count.
 */
#include "features/photo_selection/presentation/bloc/pooled_run.h"

#include "core/logging/log_categories.h"
#include "core/services/device_info.h"

#include <QThread>

namespace kv::photo_selection {

QCoro::Task<int> filePoolSize()
{
    try {
        co_return co_await core::DeviceInfo::getRecommendedFileProcessPool();
    } catch (const std::exception& error) {
        qCWarning(lcSelection).noquote() << "File pool size unavailable, using the CPU count:" << error.what();
    }
    co_return QThread::idealThreadCount();
}

} // namespace kv::photo_selection
