/*
 * Turns account events into states, with one coroutine handler for each event type. Sign-in and
 * sign-up check their input, take a session guard and then share signInWith and completeSignIn;
 * restore follows its own path under the same kind of guard. Sign-out advances m_session, which
 * makes guards taken earlier stale, so work that was still waiting stops before it emits or
 * navigates. Where a handler also changes the route, it emits the new state first.
 */
#include "features/authentication/presentation/bloc/authentication_bloc.h"

#include "core/errors/error_text.h"
#include "core/errors/failure_report.h"
#include "core/logging/log_categories.h"
#include "core/router/router.h"
#include "core/utils/app_functions.h"
#include "core/utils/date_time.h"
#include "features/authentication/domain/account_rules.h"

namespace kv::auth {

namespace {

using core::Result;
using core::UserModel;

// The first refusal among the given checks, in order.
std::optional<AuthValidationError> firstRefusal(
    std::initializer_list<std::pair<const char*, rules::Refusal>> checks)
{
    // The refusals were all computed while the list was built; the loop only picks one. List order
    // therefore decides what is reported: with a bad email and a short password, a login names
    // just "email".
    for (const auto& [field, refusal] : checks) {
        if (refusal)
            return AuthValidationError{QString::fromLatin1(field), *refusal};
    }
    return std::nullopt;
}

// Removing the stored user after a failed restore or a late sign-in; a failure is only logged.
QCoro::Task<void> clearStoredUserQuietly()
{
    // The error stops here because the callers are already cleaning up and must go on: onStarted
    // still has to emit AuthInitial and open the login page.
    try {
        co_await core::AppFunctions::clearStoredUser();
    } catch (...) {
        qCWarning(lcAuth).noquote() << QStringLiteral("Failed to remove the stored user: ")
                                    + core::errorText(std::current_exception());
    }
}

void goTo(const QString& location)
{
    core::AppRouter::go(location);
}

} // namespace

AuthenticationBloc::AuthenticationBloc(std::shared_ptr<LoginUsecase> login, std::shared_ptr<SignupUsecase> signup,
                                       std::shared_ptr<ForgotPasswordUsecase> forgotPassword,
                                       std::shared_ptr<GetUserUsercase> getUser,
                                       std::shared_ptr<core::SignedInUserService> signedInUser,
                                       core::RetryPolicy retryPolicy)
    : Bloc(AuthInitial{})
    , m_login(std::move(login))
    , m_signup(std::move(signup))
    , m_forgotPassword(std::move(forgotPassword))
    , m_getUser(std::move(getUser))
    , m_signedInUser(std::move(signedInUser))
    , m_retryPolicy(retryPolicy)
{
    // Each of the five event types gets its handler here.
    on(&AuthenticationBloc::onStarted);
    on(&AuthenticationBloc::onLogin);
    on(&AuthenticationBloc::onSignUpExtended);
    on(&AuthenticationBloc::onForgotPassword);
    on(&AuthenticationBloc::onSignOut);
    // The bloc is the connection's context object, so Qt drops the connection when the bloc is
    // destroyed and the lambda cannot run with a dangling this.
    connect(m_signedInUser.get(), &core::SignedInUserService::signOutRequested, this,
            [this](const core::ViewContext& from) { add(SignOutEvent{from}); });
}

void AuthenticationBloc::onChange(const AuthenticationState& next)
{
    // States other than LoggedIn yield no user, so the service is emptied not only by a sign-out
    // but also by moving to a state such as LoggingIn or LoginFailed.
    m_signedInUser->setUser(signedInUser(next));
}

QCoro::Task<void> AuthenticationBloc::onStarted(StartedEvent, Emitter& emit)
{
    // Taken before the first await, so a sign-out during any later wait makes it stale. It is
    // tested again after each wait, since each one is a chance for a sign-out to run.
    const core::AsyncGuard session(this, m_session);
    const core::RetryPolicy policy = m_retryPolicy;
    emit(AuthLoading{});
    std::exception_ptr error;
    try {
        const std::optional<QString> stored = co_await core::executeWithTimeoutAndRetry<std::optional<QString>>(
            &core::AppFunctions::getStoredUser, QStringLiteral("Load stored user"), policy);
        if (!session.stillCurrent())
            co_return;
        // Having no stored user is a normal result, not an error, so there is nothing to remove
        // and no warning is logged.
        if (!stored) {
            qCInfo(lcAuth).noquote() << QStringLiteral("No user session found");
            emit(AuthInitial{});
            goTo(QStringLiteral("/login"));
            co_return;
        }
        // This user is provisional: it supplies the id for the check below, and the fetched user
        // replaces it on success. If parsing throws, the catch block takes over and the stored
        // text is removed.
        m_currentUser = UserModel::fromJson(stored->toStdString());
        // The use case and the id are captured by value. A sign-out during the check may reset
        // m_currentUser, and a further attempt still has its id.
        const Result<UserModel> result = co_await core::executeWithTimeoutAndRetry<Result<UserModel>>(
            [getUser = m_getUser, id = m_currentUser->id()] { return getUser->call(id); },
            QStringLiteral("Verify user session"), policy);
        if (!session.stillCurrent())
            co_return;
        if (result.isFailure()) {
            qCWarning(lcAuth).noquote() << QStringLiteral("User session expired: ") + result.failure()->message();
            // If this clearing throws, control goes to the catch block, and the removal is tried
            // once more by clearStoredUserQuietly.
            co_await core::AppFunctions::clearStoredUser();
            if (!session.stillCurrent())
                co_return;
            m_currentUser.reset();
            emit(AuthInitial{});
            goTo(QStringLiteral("/login"));
            co_return;
        }
        m_currentUser = result.value();
        emit(LoggedIn{result.value()});
        goTo(QStringLiteral("/home"));
        co_return;
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the error is kept and the cleanup
        // runs after the block.
        error = std::current_exception();
    }
    qCWarning(lcAuth).noquote() << QStringLiteral("Failed to load cached user: ") + core::errorText(error);
    // Reached by any exception above, including one from the verification call after its retries.
    // The removal comes before the session check, so it is tried even when a sign-out has already
    // happened.
    co_await clearStoredUserQuietly();
    if (!session.stillCurrent())
        co_return;
    m_currentUser.reset();
    emit(AuthInitial{});
    goTo(QStringLiteral("/login"));
}

// Failed is built from a single message, which both LoginFailed and SignupFailed accept. A failure
// value brings its own message to the user; an exception goes to the log in detail, and the user
// sees the fixed texts.errorMessage instead.
template <typename Failed>
QCoro::Task<void> AuthenticationBloc::signInWith(UserStep step, SignInTexts texts, core::AsyncGuard session,
                                                 Emitter& emit)
{
    std::exception_ptr error;
    try {
        const Result<UserModel> result = co_await core::executeWithTimeoutAndRetry<Result<UserModel>>(
            std::move(step), texts.operationName, m_retryPolicy);
        if (!session.stillCurrent())
            co_return;
        if (result.isFailure()) {
            core::handleError(result.failure(), texts.operationName);
            emit(Failed{result.failure()->message()});
            co_return;
        }
        // Awaited inside the try, so an error while storing the user also ends in the Failed state
        // and not in LoggedIn.
        co_await completeSignIn(result.value(), session, emit);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    qCWarning(lcAuth).noquote() << texts.errorLog + core::errorText(error);
    // The error is logged either way; a stale session only holds back the state, so a late failure
    // cannot overwrite what the sign-out has shown.
    if (session.stillCurrent())
        emit(Failed{texts.errorMessage});
}

QCoro::Task<void> AuthenticationBloc::onLogin(LoginEvent event, Emitter& emit)
{
    // Refused input returns before the guard and LoggingIn, so no request is sent and no busy
    // state appears.
    if (auto refusal = firstRefusal({{"email", rules::validateEmail(event.emailAddress)},
                                     {"password", rules::validatePassword(event.password)}})) {
        emit(*refusal);
        co_return;
    }
    const core::AsyncGuard session(this, m_session);
    emit(LoggingIn{});
    // The lambda keeps its own strings and hands copies to each call, so a retry starts from the
    // same values even though the layers below move theirs.
    co_await signInWith<LoginFailed>(
        [login = m_login, email = event.emailAddress, password = event.password] { return login->call(email, password); },
        {.operationName = QStringLiteral("Login"),
         .errorLog = QStringLiteral("Login operation failed: "),
         .errorMessage = QStringLiteral("Login failed. Please try again.")},
        session, emit);
}

QCoro::Task<void> AuthenticationBloc::onSignUpExtended(SignUpExtendedEvent event, Emitter& emit)
{
    // Checked in this order, so an empty display name is reported even when the email is bad too.
    if (auto refusal = firstRefusal({{"displayName", rules::validateDisplayName(event.displayName)},
                                     {"email", rules::validateEmail(event.emailAddress)},
                                     {"password", rules::validatePassword(event.password)},
                                     {"mobileNumber", rules::validateMobileNumber(event.mobileNumber)},
                                     {"userType", rules::validateUserType(event.userType)},
                                     {"studioName", rules::validateStudioName(event.studioName)},
                                     {"referralSource", rules::validateReferralSource(event.referralSource)}})) {
        emit(*refusal);
        co_return;
    }
    const core::AsyncGuard session(this, m_session);
    emit(SigningUp{});
    // Chosen once: a retry after a slow attempt recognises the account that attempt made.
    const SignupDetails details{
        .userId = QString::number(core::DateTime::now().millisecondsSinceEpoch()),
        .displayName = event.displayName,
        .emailAddress = event.emailAddress,
        .password = event.password,
        .mobileNumber = event.mobileNumber,
        .userType = event.userType,
        .studioName = event.studioName,
        .websiteUrl = event.websiteUrl,
        .referralSource = event.referralSource,
    };
    // Capturing details by value gives each attempt the same record, including the user id.
    co_await signInWith<SignupFailed>([signup = m_signup, details] { return signup->callExtended(details); },
                                      {.operationName = QStringLiteral("Extended Signup"),
                                       .errorLog = QStringLiteral("Extended signup operation failed: "),
                                       .errorMessage = QStringLiteral("Signup failed. Please try again.")},
                                      session, emit);
}

QCoro::Task<void> AuthenticationBloc::completeSignIn(UserModel user, core::AsyncGuard session, Emitter& emit)
{
    m_currentUser = user;
    // Stored before LoggedIn is emitted: if storing still fails after the retries, the exception
    // leaves for signInWith and the route does not change.
    co_await core::executeWithTimeoutAndRetry<void>(
        [json = QString::fromStdString(user.toJson())] { return core::AppFunctions::storeUser(json); },
        QStringLiteral("Store user"), m_retryPolicy);
    // A finished emitter ends the step here with the stored user left in place; only the stale
    // session below takes it away again.
    if (emit.isDone())
        co_return;
    if (!session.stillCurrent()) {
        // The sign-out ran while the user was being stored: take the stored user away again.
        co_await clearStoredUserQuietly();
        co_return;
    }
    // This is the last use of user, so it can be moved; m_currentUser and the stored text were
    // made from it earlier.
    emit(LoggedIn{std::move(user)});
    goTo(QStringLiteral("/home"));
}

QCoro::Task<void> AuthenticationBloc::onForgotPassword(ForgotPasswordEvent event, Emitter& emit)
{
    if (auto refusal = rules::validateEmail(event.emailAddress)) {
        emit(AuthValidationError{QStringLiteral("email"), *refusal});
        co_return;
    }
    // No session guard is taken: a reset signs nobody in, so a sign-out does not make its answer
    // stale. Only a finished emitter holds the answer back.
    emit(SendingPasswordReset{});
    std::exception_ptr error;
    try {
        // The address is not passed on: no reset service would receive it.
        const Result<bool> result = co_await core::executeWithTimeoutAndRetry<Result<bool>>(
            [forgotPassword = m_forgotPassword] { return forgotPassword->call(); }, QStringLiteral("Forgot password"),
            m_retryPolicy);
        if (emit.isDone())
            co_return;
        // Three answers are told apart: a failure carries its own message, true means sent, and a
        // success holding false gets a fixed error text. The value is read only once a failure is
        // ruled out.
        if (result.isFailure()) {
            core::handleError(result.failure(), QStringLiteral("Password reset"));
            emit(PasswordResetFailed{result.failure()->message()});
        } else if (result.value()) {
            emit(PasswordResetSent{});
            core::AppFunctions::showToast(QStringLiteral("Password reset instructions sent to your email"));
        } else {
            emit(PasswordResetFailed{QStringLiteral("Failed to send password reset email")});
        }
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    qCWarning(lcAuth).noquote() << QStringLiteral("Password reset operation failed: ") + core::errorText(error);
    if (!emit.isDone())
        emit(PasswordResetFailed{QStringLiteral("Password reset failed. Please try again.")});
}

QCoro::Task<void> AuthenticationBloc::onSignOut(SignOutEvent, Emitter& emit)
{
    // Advanced before the first await, so sign-ins and restores in progress go stale at once and
    // not only after the stored user is cleared.
    m_session.advance();
    try {
        co_await core::executeWithTimeoutAndRetry<void>(&core::AppFunctions::clearStoredUser, QStringLiteral("Sign out"),
                                                        m_retryPolicy);
    } catch (...) {
        // A failure to clear is logged and goes no further, so the user still ends signed out in
        // this run and on the login page.
        qCWarning(lcAuth).noquote() << QStringLiteral("Sign out failed: ") + core::errorText(std::current_exception());
    }
    if (emit.isDone())
        co_return;
    m_currentUser.reset();
    emit(AuthInitial{});
    goTo(QStringLiteral("/login"));
}

} // namespace kv::auth
