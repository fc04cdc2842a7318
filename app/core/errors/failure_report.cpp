/*
 * Maps a failure's kind to the text for the user and reports the failure to both log and screen.
 */
#include "core/errors/failure_report.h"

#include "core/logging/log_categories.h"
#include "core/utils/app_functions.h"

namespace kv::core {

QString failureUserText(const Failure& failure)
{
    switch (failure.kind()) {
    case FailureKind::server:
        return QStringLiteral("Server error. Please try again later.");
    case FailureKind::validation:
        return failure.message();
    // General failures leave the switch for the shared apology, so their own message reaches only
    // the log.
    case FailureKind::general:
        break;
    }
    return QStringLiteral("An unexpected error occurred. Please try again.");
}

void handleError(const FailurePtr& failure, const QString& operationName)
{
    qCWarning(lcApp).noquote() << operationName + QStringLiteral(" failed: ") + failure->message();
    AppFunctions::showToast(failureUserText(*failure));
}

} // namespace kv::core
