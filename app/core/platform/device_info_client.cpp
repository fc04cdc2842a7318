/*
 * Asks the platform for the CPU count through one method call.
 */
#include "core/platform/device_info_client.h"

#include "core/platform/reply_values.h"

#include <algorithm>

namespace kv::app {

QCoro::Task<int> DeviceInfoClient::cpuCount()
{
    const Value reply = co_await invokeMethod(QStringLiteral("kavisto/device_info"), QStringLiteral("getCpuCount"));
    const int64_t count = replyInteger(reply, QStringLiteral("Device information getCpuCount"));
    // Clamped while still 64 bits wide, so the cast to int loses nothing; 0 becomes 1.
    co_return int(std::clamp<int64_t>(count, 1, 4096));
}

} // namespace kv::app
