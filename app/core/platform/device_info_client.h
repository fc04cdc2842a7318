// What the platform reports about the computer.
#pragma once

#include <QCoroTask>

namespace kv::app {

class DeviceInfoClient {
public:
    // The number of active CPU cores (at least 1); throws PlatformException when unavailable.
    static QCoro::Task<int> cpuCount();
};

} // namespace kv::app
