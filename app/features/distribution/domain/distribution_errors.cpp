/*
 * Answers questions about a caught error by rethrowing it and letting the handler that fits its
 * type choose the answer. The text form goes into messages, the match text feeds decisions, and
 * the problem is what a user reads. Each has its own handler chain that ends in a catch-all, so a
 * foreign exception still gets an answer.
 */
#include "features/distribution/domain/distribution_errors.h"

#include "core/cloud/cloud_exception.h"
#include "core/errors/error_text.h"
#include "core/utils/timeout.h"

namespace kv::distribution {

// The emptiness test runs before the move, so a message given alone also becomes the reason.
DistributionError::DistributionError(const QString& message, QString reason, QString problem)
    : std::runtime_error(message.toStdString())
    , m_reason(reason.isEmpty() ? message : std::move(reason))
    , m_problem(std::move(problem))
{
}

core::FailurePtr distributionNotFound(const QString& message)
{
    return core::makeServerFailure(message, kDistributionNotFoundCode);
}

bool isDistributionNotFound(const core::Failure& failure)
{
    return failure.code() == kDistributionNotFoundCode;
}

// The pointer must hold an exception, as rethrowing a null one is undefined.
QString problemOf(const std::exception_ptr& error, const QString& otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (const DistributionError& e) {
        return e.problem().isEmpty() ? otherwise : e.problem();
    } catch (...) {
        return otherwise;
    }
}

QString errorTextForm(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DistributionError& e) {
        return QStringLiteral("Exception: ") + QString::fromStdString(e.what());
    } catch (const core::TimeoutError& e) {
        return QStringLiteral("Exception: ") + QString::fromStdString(e.what());
    } catch (...) {
        return core::errorText(error);
    }
}

QString errorMatchText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DistributionError& e) {
        return e.reason();
    } catch (const core::TimeoutError& e) {
        // Bare message, without the "Exception: " that errorTextForm puts before it.
        return QString::fromStdString(e.what());
    } catch (const cloud::CloudException& e) {
        return e.code();
    } catch (...) {
        return core::errorText(error);
    }
}

} // namespace kv::distribution
