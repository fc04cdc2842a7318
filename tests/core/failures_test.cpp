/*
 * Pins down what failures, results and error texts give their callers: identity, kind, text form,
 * code and the sentence shown to a user. A caught exception becomes a server failure through
 * serverFailureOf, with a prefixed message and a code. A Result holds either such a failure or a
 * value and passes it through map and fold.
 */
#include "core/errors/error_text.h"
#include "core/errors/failure_report.h"
#include "core/errors/result.h"
#include "core/cloud/cloud_exception.h"
#include "core/cloud/storage.h"
#include "core/platform/platform_channels.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kv::core;

TEST(Failures, CompareByIdentityAndCarryTheirKind)
{
    const FailurePtr a = makeServerFailure("boom");
    const FailurePtr b = makeServerFailure("boom");
    // Equal text does not make equal failures: a and b are separate objects.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a);
    EXPECT_EQ(a->kind(), FailureKind::server);
    EXPECT_EQ(makeFailure("x")->kind(), FailureKind::general);
    EXPECT_EQ(makeValidationFailure("x", {})->kind(), FailureKind::validation);
    EXPECT_EQ(a->kindName(), "ServerFailure");
    EXPECT_EQ(makeFailure("x")->kindName(), "Failure");
    EXPECT_EQ(makeValidationFailure("x", {})->kindName(), "ValidationFailure");
    EXPECT_EQ(makeFailure("x")->toString(), "Failure(message: x)");
    EXPECT_EQ(a->message(), "boom");
}

TEST(Failures, ValidationTextForm)
{
    struct Case {
        ValidationFailure::FieldErrors errors;
        QString text;
    };
    // No field errors print as {}. The two fields keep the order they were given in, title before
    // pages, so a container sorted by key would break the second text.
    const Case cases[] = {
        {{}, "ValidationFailure(message: Validation failed, errors: {})"},
        {{{"title", "Title is required"}, {"pages", "Too few"}},
         "ValidationFailure(message: Validation failed, errors: {title: Title is required, pages: Too few})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeValidationFailure("Validation failed", c.errors)->toString(), c.text);
}

TEST(Result, HoldsEitherArmAndPassesTheSameFailureOn)
{
    const FailurePtr failure = makeServerFailure("Failed to load: offline");
    const Result<int> failed = failure;
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.failure(), failure);
    // A repository converting the value arm hands the very same failure object on.
    const Result<QString> mapped = failed.map([](int v) { return QString::number(v); });
    EXPECT_EQ(mapped.failure().get(), failure.get());

    const Result<int> ok = 41;
    EXPECT_EQ(ok.map([](int v) { return v + 1; }).value(), 42);
    // fold takes the first function for a failure and the second for a value, so 41 comes back as
    // it is and the failed result gives -1.
    EXPECT_EQ(ok.fold([](const FailurePtr&) { return -1; }, [](int v) { return v; }), 41);
    EXPECT_EQ(failed.fold([](const FailurePtr&) { return -1; }, [](int v) { return v; }), -1);

    // Unit fills the value arm of an operation that has nothing to return, and still counts as
    // success.
    const Result<Unit> nothing = unit;
    EXPECT_TRUE(nothing.isValue());
}

TEST(FailureReport, TheUserTextFollowsTheKind)
{
    // Server and general failures show a fixed sentence, which keeps internal text such as the
    // bracketed code from the user. A validation failure shows its own message.
    const struct {
        FailurePtr failure;
        QString text;
    } cases[] = {
        {makeServerFailure("Failed to fetch projects: [document_store/unavailable] down"),
         "Server error. Please try again later."},
        {makeValidationFailure("Title is required", {}), "Title is required"},
        {makeFailure("sync broke"), "An unexpected error occurred. Please try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureUserText(*c.failure), c.text) << c.failure->kindName().toStdString();
}

TEST(ErrorText, StandardErrorsGiveTheirTextAndOthersAPlaceholder)
{
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("[document_store/not-found] gone"))),
              "[document_store/not-found] gone");
    // An int is not a std::exception and has no what() to read, so the placeholder stands in.
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), "unknown error");
    // Rethrowing a null exception_ptr is undefined, so null has to be handled apart; it gives an
    // empty string.
    EXPECT_EQ(errorText(nullptr), QString());
}

TEST(Failures, AFailureCaughtFromAChannelKeepsItsCode)
{
    // The message is the prefix followed by the error's text, and the code comes from exceptions
    // that carry one. The Firestore case gives the code not-found, while a runtime_error and an
    // int leave it empty.
    const struct {
        std::exception_ptr error;
        QString message;
        QString code;
    } cases[] = {
        {std::make_exception_ptr(kv::cloud::FirestoreException("not-found", "No document at users/x")),
         "Failed: [document_store/not-found] No document at users/x", "not-found"},
        {std::make_exception_ptr(kv::cloud::StorageException("unauthorized", "no")), "Failed: [file_storage/unauthorized] no",
         "unauthorized"},
        {std::make_exception_ptr(kv::app::PlatformException("no-handler", "nobody listens")),
         "Failed: PlatformException(no-handler, nobody listens)", "no-handler"},
        {std::make_exception_ptr(std::runtime_error("disk full")), "Failed: disk full", ""},
        {std::make_exception_ptr(42), "Failed: unknown error", ""},
    };
    for (const auto& c : cases) {
        const FailurePtr failure = serverFailureOf("Failed: ", c.error);
        EXPECT_EQ(failure->kind(), FailureKind::server);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->code(), c.code) << c.message.toStdString();
        // The code read straight from the exception has to agree with that of the failure made
        // from it.
        EXPECT_EQ(errorCode(c.error), c.code);
    }
    EXPECT_EQ(makeServerFailure("plain")->code(), "");
}
