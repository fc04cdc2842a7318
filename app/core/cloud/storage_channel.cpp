/*
 * Awaits one call on the storage channel and rethrows a platform failure as StorageException with
 * code and message kept; the await must stay inside the try for that.
 */
#include "core/cloud/storage_channel.h"

#include "core/platform/platform_channels.h"

#include "kavisto/channels/storage_types.h"

namespace kv::cloud::storage_channel {

QCoro::Task<Value> call(QString method, Value arguments)
{
    try {
        co_return co_await app::invokeMethod(QString::fromLatin1(storage_wire::kChannel), std::move(method),
                                             std::move(arguments));
    } catch (const app::PlatformException& error) {
        throw StorageException(error.code(), error.message());
    }
}

} // namespace kv::cloud::storage_channel
