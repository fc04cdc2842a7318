/*
 * Answers sizing questions from the CPU count, which getCpuCores() fetches through a replaceable
 * query. The pool methods look up a performance setting first and fall back to a rule on the
 * count. The low-end checks and the time-out factor use the count directly.
 */
#include "core/services/device_info.h"

#include "core/platform/device_info_client.h"
#include "core/services/performance_settings_service.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace kv::core {

namespace {

constexpr int kCoresWhenUnknown = 4;

QCoro::Task<int> askPlatform()
{
    co_return co_await app::DeviceInfoClient::cpuCount();
}

DeviceInfo::CpuCoreQuery& cpuCoreQuery()
{
    static DeviceInfo::CpuCoreQuery query = &askPlatform;
    return query;
}

} // namespace

void DeviceInfo::setCpuCoreQuery(CpuCoreQuery query)
{
    // The stored pointer is not null after this, so getCpuCores() can call it unchecked.
    cpuCoreQuery() = query ? query : &askPlatform;
}

QCoro::Task<int> DeviceInfo::getCpuCores()
{
    try {
        // Inside the try, so a failing query ends in the fallback instead of reaching the callers.
        const int cores = co_await cpuCoreQuery()();
        // A count below one is not a real answer.
        co_return cores > 0 ? cores : kCoresWhenUnknown;
    } catch (...) {
        co_return kCoresWhenUnknown;
    }
}

QCoro::Task<bool> DeviceInfo::isVeryLowEndDevice()
{
    co_return co_await getCpuCores() <= 1;
}

QCoro::Task<bool> DeviceInfo::isLowEndDevice()
{
    co_return co_await getCpuCores() <= 2;
}

QCoro::Task<int> DeviceInfo::getRecommendedCompressPool()
{
    if (const auto setting = co_await PerformanceSettingsService::instance().getSetting<int>(
            QStringLiteral("maxConcurrentCompressions")))
        co_return *setting;
    const int cores = co_await getCpuCores();
    // Up to 4 cores give 1, 5 give 2, and 6 or more give 3.
    co_return cores <= 4 ? 1 : std::min(cores - 3, 3);
}

QCoro::Task<int> DeviceInfo::getRecommendedUploadPool()
{
    if (const auto setting = co_await PerformanceSettingsService::instance().getSetting<int>(
            QStringLiteral("maxConcurrentUploads")))
        co_return *setting;
    const int cores = co_await getCpuCores();
    if (cores <= 2)
        co_return 1;
    if (cores <= 4)
        co_return 2;
    // 5 cores give 5; 6 or more give 6.
    co_return std::min(cores, 6);
}

QCoro::Task<int> DeviceInfo::getRecommendedFileProcessPool()
{
    if (const auto setting = co_await PerformanceSettingsService::instance().getSetting<int>(
            QStringLiteral("maxConcurrentFileProcessing")))
        co_return *setting;
    // Both calls honour their own settings, so those also shape this sum. By the rules alone, 2
    // cores give 1 + 1 = 2, 4 give 1 + 2 = 3, and 5 give 2 + 5, capped at 4.
    const int compress = co_await getRecommendedCompressPool();
    const int upload = co_await getRecommendedUploadPool();
    co_return std::min(compress + upload, 4);
}

QCoro::Task<double> DeviceInfo::getTimeoutMultiplier()
{
    const int cores = co_await getCpuCores();
    if (cores <= 2)
        co_return 3.0;
    if (cores <= 4)
        co_return 2.0;
    co_return 1.5;
}

} // namespace kv::core
