// What the user is told about a failure, and the one place that tells them.
#pragma once

#include "core/errors/failures.h"

#include <QString>

namespace kv::core {

// A server failure gets a general text, a validation failure its own message, anything else a
// general apology; the server's own words stay in the log.
QString failureUserText(const Failure& failure);

// Logs "<operationName> failed: <message>" and shows the user text as a toast.
void handleError(const FailurePtr& failure, const QString& operationName);

} // namespace kv::core
