// Errors raised and caught inside the distribution feature. Their text form, wherever one
// message embeds another, is "Exception: " and the message. Decisions made on an error (its
// mapping to a user message, the wait before a retry) look at its code or at our own fixed
// reason, never at the whole text, which may carry a file path.
#pragma once

#include "core/errors/failures.h"

#include <QLatin1StringView>
#include <QString>

#include <exception>
#include <stdexcept>

namespace kv::distribution {

class DistributionError : public std::runtime_error {
public:
    // `reason`: the fixed part of the message that decisions may read; the whole message when
    // it holds nothing variable.
    // `problem`: what went wrong as the user reads it, without paths or text forms.
    explicit DistributionError(const QString& message, QString reason = {}, QString problem = {});
    const QString& reason() const { return m_reason; }
    // Empty when none was given.
    const QString& problem() const { return m_problem; }

private:
    QString m_reason;
    QString m_problem;
};

// No distribution where one was looked for: the load makes one then. Its failures carry this
// code and are told apart by it; their texts say where the distribution was missed.
inline constexpr QLatin1StringView kDistributionNotFoundCode{"distribution-not-found"};
inline const QString kDistributionNotFound = QStringLiteral("Distribution not found");
core::FailurePtr distributionNotFound(const QString& message = kDistributionNotFound);
bool isDistributionNotFound(const core::Failure& failure);

// "Exception: <message>" for our own errors and time limits; "[plugin/code] message" for the
// cloud's; the error's own text for anything else.
QString errorTextForm(const std::exception_ptr& error);

// The problem of our own errors that name one, else `otherwise`.
QString problemOf(const std::exception_ptr& error, const QString& otherwise);

// What decisions read: the reason of our own errors, the message of a time limit, the code of a
// cloud error, the text of anything else.
QString errorMatchText(const std::exception_ptr& error);

} // namespace kv::distribution
