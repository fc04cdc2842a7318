/*
 * Builds the text forms of failures and turns caught exceptions into server failures.
 */
#include "core/errors/failures.h"

#include "core/errors/error_text.h"

#include <QStringList>

namespace kv::core {

QString Failure::kindName() const
{
    // kind() is virtual, so the base toString names the derived kind without an override.
    switch (kind()) {
    case FailureKind::server:
        return QStringLiteral("ServerFailure");
    case FailureKind::validation:
        return QStringLiteral("ValidationFailure");
    case FailureKind::general:
        break;
    }
    return QStringLiteral("Failure");
}

QString Failure::toString() const
{
    return kindName() + QStringLiteral("(message: ") + m_message + QStringLiteral(")");
}

QString ValidationFailure::toString() const
{
    QStringList entries;
    // Entries keep their stored order; with no errors the text ends in "errors: {})".
    for (const auto& [field, text] : m_errors)
        entries << field + QStringLiteral(": ") + text;
    return QStringLiteral("ValidationFailure(message: ") + message() + QStringLiteral(", errors: {")
        + entries.join(QStringLiteral(", ")) + QStringLiteral("})");
}

FailurePtr serverFailureOf(const QString& prefix, const std::exception_ptr& error)
{
    // The prefix goes in front of the text only; the code stays unchanged for callers to compare.
    return makeServerFailure(prefix + errorText(error), errorCode(error));
}

} // namespace kv::core
