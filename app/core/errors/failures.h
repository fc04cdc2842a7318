// Failures: what an operation reports instead of throwing. They are shared by pointer and
// compare by identity, so two failures with the same message are still two events.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace kv::core {

class Failure {
public:
    explicit Failure(QString message) : m_message(std::move(message)) {}
    virtual ~Failure() = default;
    Failure(const Failure&) = delete;
    Failure& operator=(const Failure&) = delete;

    const QString& message() const { return m_message; }
    // "Failure", "ServerFailure" or "ValidationFailure"; callers tell the kinds apart by it.
    virtual QString kind() const { return QStringLiteral("Failure"); }
    // "<kind>(message: <message>)"; a validation failure also lists its fields.
    virtual QString toString() const;

private:
    QString m_message;
};

class ServerFailure : public Failure {
public:
    using Failure::Failure;
    QString kind() const override { return QStringLiteral("ServerFailure"); }
};

class ValidationFailure : public Failure {
public:
    // Field name and message, in the order the checks found them.
    using FieldErrors = std::vector<std::pair<QString, QString>>;

    ValidationFailure(QString message, FieldErrors errors)
        : Failure(std::move(message)), m_errors(std::move(errors)) {}

    const FieldErrors& errors() const { return m_errors; }
    QString kind() const override { return QStringLiteral("ValidationFailure"); }
    // "ValidationFailure(message: m, errors: {field: text, ...})"
    QString toString() const override;

private:
    FieldErrors m_errors;
};

using FailurePtr = std::shared_ptr<const Failure>;

inline FailurePtr makeFailure(QString message) { return std::make_shared<const Failure>(std::move(message)); }
inline FailurePtr makeServerFailure(QString message) {
    return std::make_shared<const ServerFailure>(std::move(message));
}
inline FailurePtr makeValidationFailure(QString message, ValidationFailure::FieldErrors errors) {
    return std::make_shared<const ValidationFailure>(std::move(message), std::move(errors));
}

} // namespace kv::core
