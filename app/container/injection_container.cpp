#include "container/injection_container.h"

#include "core/services/network/network_connectivity_service.h"

#include <memory>

namespace kv::container {

using kv::core::sl;

void init()
{
    sl.registerLazySingleton<core::NetworkConnectivityService>(
        [] { return std::make_shared<core::NetworkConnectivityService>(); });
}

} // namespace kv::container
