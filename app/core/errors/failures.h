// Failures: what an operation reports instead of throwing. They are shared by pointer and
// compare by identity, so two failures with the same message are still two events.
#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace kv::core {

enum class FailureKind { general, server, validation };

class Failure {
public:
    // `code`: the shared error code ("not-found", ...) when the failure came over a channel, or a
    // feature's own code for a failure its callers act on.
    explicit Failure(QString message, QString code = {}) : m_message(std::move(message)), m_code(std::move(code)) {}
    virtual ~Failure() = default;
    Failure(const Failure&) = delete;
    Failure& operator=(const Failure&) = delete;

    const QString& message() const { return m_message; }
    // Empty when the failure has none.
    const QString& code() const { return m_code; }
    // Callers tell the kinds apart by it, never by the text form.
    virtual FailureKind kind() const { return FailureKind::general; }
    // "Failure", "ServerFailure" or "ValidationFailure", for the text form.
    QString kindName() const;
    // "<kind name>(message: <message>)"; a validation failure also lists its fields.
    virtual QString toString() const;

private:
    QString m_message;
    QString m_code;
};

class ServerFailure : public Failure {
public:
    using Failure::Failure;
    FailureKind kind() const override { return FailureKind::server; }
};

class ValidationFailure : public Failure {
public:
    // Field name and message, in the order the checks found them.
    using FieldErrors = std::vector<std::pair<QString, QString>>;

    ValidationFailure(QString message, FieldErrors errors)
        : Failure(std::move(message)), m_errors(std::move(errors)) {}

    const FieldErrors& errors() const { return m_errors; }
    FailureKind kind() const override { return FailureKind::validation; }
    // "ValidationFailure(message: m, errors: {field: text, ...})"
    QString toString() const override;

private:
    FieldErrors m_errors;
};

using FailurePtr = std::shared_ptr<const Failure>;

inline FailurePtr makeFailure(QString message) { return std::make_shared<const Failure>(std::move(message)); }
inline FailurePtr makeServerFailure(QString message, QString code = {}) {
    return std::make_shared<const ServerFailure>(std::move(message), std::move(code));
}
// `prefix` followed by the caught error's text, with its channel code when it has one.
FailurePtr serverFailureOf(const QString& prefix, const std::exception_ptr& error);
inline FailurePtr makeValidationFailure(QString message, ValidationFailure::FieldErrors errors) {
    return std::make_shared<const ValidationFailure>(std::move(message), std::move(errors));
}

} // namespace kv::core
