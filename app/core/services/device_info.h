// What the computer can take: CPU count, task pool sizes and a time-out factor.
#pragma once

#include <QCoroTask>

namespace kv::core {

class DeviceInfo {
public:
    DeviceInfo() = delete;

    // Where the CPU count comes from; the platform's device information unless replaced.
    using CpuCoreQuery = QCoro::Task<int> (*)();
    // Replaces the CPU count source (tests); nullptr restores the platform's.
    static void setCpuCoreQuery(CpuCoreQuery query);

    // Active CPU cores, asked anew each time; any failure counts as 4.
    static QCoro::Task<int> getCpuCores();
    static QCoro::Task<bool> isVeryLowEndDevice();
    static QCoro::Task<bool> isLowEndDevice();

    // Pool sizes: the effective performance setting when there is one, else a rule on the
    // CPU count. A failing settings store passes to the caller.
    static QCoro::Task<int> getRecommendedCompressPool();
    static QCoro::Task<int> getRecommendedUploadPool();
    static QCoro::Task<int> getRecommendedFileProcessPool();

    // Follows the CPU count alone.
    static QCoro::Task<double> getTimeoutMultiplier();
};

} // namespace kv::core
