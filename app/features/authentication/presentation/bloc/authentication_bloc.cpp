#include "features/authentication/presentation/bloc/authentication_bloc.h"

#include "core/router/router.h"
#include "core/utils/app_functions.h"
#include "core/utils/date_time.h"
#include "features/authentication/domain/account_rules.h"

#include <QDebug>

namespace kv::auth {

namespace {

using core::Result;

QString errorText(const std::exception_ptr& error)
{
    return core::describeError(error);
}

// The first refusal among the given checks, in order.
std::optional<AuthValidationError> firstRefusal(
    std::initializer_list<std::pair<const char*, rules::Refusal>> checks)
{
    for (const auto& [field, refusal] : checks) {
        if (refusal)
            return AuthValidationError{QString::fromLatin1(field), *refusal};
    }
    return std::nullopt;
}

// Each account step as the retry routine runs it. Built outside the handlers and awaited from
// a named task: GCC 12 mishandles lambdas inside coroutines.
using UserStep = std::function<QCoro::Task<Result<UserModel>>()>;

UserStep loginStep(std::shared_ptr<LoginUsecase> usecase, QString email, QString password)
{
    return [usecase, email, password] { return usecase->call(email, password); };
}

UserStep signupStep(std::shared_ptr<SignupUsecase> usecase, SignupDetails details)
{
    return [usecase, details] { return usecase->callExtended(details); };
}

UserStep getUserStep(std::shared_ptr<GetUserUsercase> usecase, QString userId)
{
    return [usecase, userId] { return usecase->call(userId); };
}

std::function<QCoro::Task<Result<bool>>()> forgotPasswordStep(std::shared_ptr<ForgotPasswordUsecase> usecase)
{
    return [usecase] { return usecase->call(); };
}

std::function<QCoro::Task<void>()> storeUserStep(QString json)
{
    return [json] { return core::AppFunctions::storeUser(json); };
}

// Removing the stored user after a failed restore or a late sign-in; a failure is only logged.
QCoro::Task<void> clearStoredUserQuietly()
{
    try {
        auto clearing = core::AppFunctions::clearStoredUser();
        co_await clearing;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Failed to remove the stored user: ") + QString::fromUtf8(e.what());
    }
}

void goTo(const QString& location)
{
    core::AppRouter::go(location);
}

} // namespace

AuthenticationBloc::AuthenticationBloc(std::shared_ptr<LoginUsecase> login, std::shared_ptr<SignupUsecase> signup,
                                       std::shared_ptr<ForgotPasswordUsecase> forgotPassword,
                                       std::shared_ptr<GetUserUsercase> getUser, core::RetryPolicy retryPolicy)
    : Bloc(AuthInitial{})
    , m_login(std::move(login))
    , m_signup(std::move(signup))
    , m_forgotPassword(std::move(forgotPassword))
    , m_getUser(std::move(getUser))
    , m_retryPolicy(retryPolicy)
{
    on(&AuthenticationBloc::onStarted);
    on(&AuthenticationBloc::onLogin);
    on(&AuthenticationBloc::onSignUpExtended);
    on(&AuthenticationBloc::onForgotPassword);
    on(&AuthenticationBloc::onSignOut);
}

void AuthenticationBloc::handleError(const core::FailurePtr& failure, const QString& operationName)
{
    QString text;
    if (failure->kind() == QLatin1String("ServerFailure"))
        text = QStringLiteral("Server error. Please try again later.");
    else if (failure->kind() == QLatin1String("ValidationFailure"))
        text = failure->message();
    else
        text = QStringLiteral("An unexpected error occurred. Please try again.");
    qWarning().noquote() << operationName + QStringLiteral(" failed: ") + failure->message();
    core::AppFunctions::showToast(text);
}

QCoro::Task<void> AuthenticationBloc::onStarted(StartedEvent, Emitter& emit)
{
    const uint64_t session = m_session;
    const core::RetryPolicy policy = m_retryPolicy;
    emit(AuthLoading{});
    std::exception_ptr error;
    try {
        auto loading = core::executeWithTimeoutAndRetry<std::optional<QString>>(&core::AppFunctions::getStoredUser,
                                                                                 QStringLiteral("Load stored user"), policy);
        const std::optional<QString> stored = co_await loading;
        if (emit.isDone())
            co_return;
        if (!stored) {
            qInfo().noquote() << QStringLiteral("No user session found");
            emit(AuthInitial{});
            goTo(QStringLiteral("/login"));
            co_return;
        }
        m_currentUser = UserModel::fromJson(stored->toStdString());
        auto verifying = core::executeWithTimeoutAndRetry<Result<UserModel>>(
            getUserStep(m_getUser, m_currentUser->id()), QStringLiteral("Verify user session"), policy);
        const Result<UserModel> result = co_await verifying;
        if (emit.isDone() || !isCurrentSession(session))
            co_return;
        if (result.isFailure()) {
            qWarning().noquote() << QStringLiteral("User session expired: ") + result.failure()->message();
            auto clearing = core::AppFunctions::clearStoredUser();
            co_await clearing;
            if (emit.isDone())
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
        error = std::current_exception();
    }
    qWarning().noquote() << QStringLiteral("Failed to load cached user: ") + errorText(error);
    auto clearing = clearStoredUserQuietly();
    co_await clearing;
    if (emit.isDone() || !isCurrentSession(session))
        co_return;
    m_currentUser.reset();
    emit(AuthInitial{});
    goTo(QStringLiteral("/login"));
}

template <typename Failed>
QCoro::Task<void> AuthenticationBloc::signInWith(UserStep step, SignInTexts texts, uint64_t session,
                                                 Emitter& emit)
{
    std::exception_ptr error;
    try {
        auto running = core::executeWithTimeoutAndRetry<Result<UserModel>>(std::move(step), texts.operationName,
                                                                           m_retryPolicy);
        const Result<UserModel> result = co_await running;
        if (emit.isDone() || !isCurrentSession(session))
            co_return;
        if (result.isFailure()) {
            handleError(result.failure(), texts.operationName);
            emit(Failed{result.failure()->message()});
            co_return;
        }
        auto completing = completeSignIn(result.value(), session, emit);
        co_await completing;
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    qWarning().noquote() << texts.errorLog + errorText(error);
    if (!emit.isDone() && isCurrentSession(session))
        emit(Failed{texts.errorMessage});
}

QCoro::Task<void> AuthenticationBloc::onLogin(LoginEvent event, Emitter& emit)
{
    if (auto refusal = firstRefusal({{"email", rules::validateEmail(event.emailAddress)},
                                     {"password", rules::validatePassword(event.password)}})) {
        emit(*refusal);
        co_return;
    }
    const uint64_t session = m_session;
    emit(LoggingIn{});
    auto signingIn = signInWith<LoginFailed>(loginStep(m_login, event.emailAddress, event.password),
                                             {.operationName = QStringLiteral("Login"),
                                              .errorLog = QStringLiteral("Login operation failed: "),
                                              .errorMessage = QStringLiteral("Login failed. Please try again.")},
                                             session, emit);
    co_await signingIn;
}

QCoro::Task<void> AuthenticationBloc::onSignUpExtended(SignUpExtendedEvent event, Emitter& emit)
{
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
    const uint64_t session = m_session;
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
    auto signingUp = signInWith<SignupFailed>(signupStep(m_signup, details),
                                              {.operationName = QStringLiteral("Extended Signup"),
                                               .errorLog = QStringLiteral("Extended signup operation failed: "),
                                               .errorMessage = QStringLiteral("Signup failed. Please try again.")},
                                              session, emit);
    co_await signingUp;
}

QCoro::Task<void> AuthenticationBloc::completeSignIn(UserModel user, uint64_t session, Emitter& emit)
{
    m_currentUser = user;
    auto storing = core::executeWithTimeoutAndRetry<void>(storeUserStep(QString::fromStdString(user.toJson())),
                                                          QStringLiteral("Store user"), m_retryPolicy);
    co_await storing;
    if (emit.isDone())
        co_return;
    if (!isCurrentSession(session)) {
        // The sign-out ran while the user was being stored: take the stored user away again.
        auto clearing = clearStoredUserQuietly();
        co_await clearing;
        co_return;
    }
    emit(LoggedIn{std::move(user)});
    goTo(QStringLiteral("/home"));
}

QCoro::Task<void> AuthenticationBloc::onForgotPassword(ForgotPasswordEvent event, Emitter& emit)
{
    if (auto refusal = rules::validateEmail(event.emailAddress)) {
        emit(AuthValidationError{QStringLiteral("email"), *refusal});
        co_return;
    }
    emit(SendingPasswordReset{});
    std::exception_ptr error;
    try {
        // The address is not passed on: no reset service would receive it.
        auto requesting = core::executeWithTimeoutAndRetry<Result<bool>>(
            forgotPasswordStep(m_forgotPassword), QStringLiteral("Forgot password"), m_retryPolicy);
        const Result<bool> result = co_await requesting;
        if (emit.isDone())
            co_return;
        if (result.isFailure()) {
            handleError(result.failure(), QStringLiteral("Password reset"));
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
    qWarning().noquote() << QStringLiteral("Password reset operation failed: ") + errorText(error);
    if (!emit.isDone())
        emit(PasswordResetFailed{QStringLiteral("Password reset failed. Please try again.")});
}

QCoro::Task<void> AuthenticationBloc::onSignOut(SignOutEvent, Emitter& emit)
{
    ++m_session;
    try {
        auto clearing = core::executeWithTimeoutAndRetry<void>(&core::AppFunctions::clearStoredUser,
                                                               QStringLiteral("Sign out"), m_retryPolicy);
        co_await clearing;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Sign out failed: ") + QString::fromUtf8(e.what());
    }
    if (emit.isDone())
        co_return;
    m_currentUser.reset();
    emit(AuthInitial{});
    goTo(QStringLiteral("/login"));
}

} // namespace kv::auth
