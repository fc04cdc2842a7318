/*
 * Rethrows a stored exception to recover its type, then takes its text or its channel code from
 * the matching handler. Neither function lets the rethrown error escape.
 */
#include "core/errors/error_text.h"

#include "core/cloud/cloud_exception.h"
#include "core/platform/platform_channels.h"

namespace kv::core {

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Read as UTF-8, matching how AppException encodes its message.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString errorCode(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const cloud::CloudException& e) {
        return e.code();
    } catch (const app::PlatformException& e) {
        return e.code();
    } catch (...) {
        return {};
    }
}

} // namespace kv::core
