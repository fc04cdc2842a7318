// Holds who is signed in and runs restore, sign-in, sign-up, password reset and sign-out. It
// alone moves the router to "/home" or "/login" after an account event.
#pragma once

#include "core/bloc/bloc.h"
#include "core/errors/failures.h"
#include "core/utils/retry.h"
#include "features/authentication/domain/usecases/forgot_password_usecase.h"
#include "features/authentication/domain/usecases/get_user_usercase.h"
#include "features/authentication/domain/usecases/login_usecase.h"
#include "features/authentication/domain/usecases/signup_usecase.h"
#include "features/authentication/presentation/bloc/authentication_event.h"
#include "features/authentication/presentation/bloc/authentication_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kv::auth {

class AuthenticationBloc : public core::Bloc<AuthenticationEvent, AuthenticationState> {
    Q_OBJECT
public:
    AuthenticationBloc(std::shared_ptr<LoginUsecase> login, std::shared_ptr<SignupUsecase> signup,
                       std::shared_ptr<ForgotPasswordUsecase> forgotPassword, std::shared_ptr<GetUserUsercase> getUser,
                       core::RetryPolicy retryPolicy = {});

    // Logs the failure and shows its user text as a toast.
    static void handleError(const core::FailurePtr& failure, const QString& operationName);

private:
    QCoro::Task<void> onStarted(StartedEvent event, Emitter& emit);
    QCoro::Task<void> onLogin(LoginEvent event, Emitter& emit);
    QCoro::Task<void> onSignUpExtended(SignUpExtendedEvent event, Emitter& emit);
    QCoro::Task<void> onForgotPassword(ForgotPasswordEvent event, Emitter& emit);
    QCoro::Task<void> onSignOut(SignOutEvent event, Emitter& emit);

    using UserStep = std::function<QCoro::Task<core::Result<UserModel>>()>;
    struct SignInTexts {
        QString operationName;
        QString errorLog;
        QString errorMessage;
    };
    // Sign-in and sign-up alike: run the account step with retries, then complete the sign-in.
    // A failure value or an error ends in the Failed state.
    template <typename Failed>
    QCoro::Task<void> signInWith(UserStep step, SignInTexts texts, uint64_t session, Emitter& emit);
    // After a sign-in or sign-up: store the user and go home, unless a sign-out came first.
    QCoro::Task<void> completeSignIn(UserModel user, uint64_t session, Emitter& emit);
    bool isCurrentSession(uint64_t session) const { return session == m_session; }

    std::shared_ptr<LoginUsecase> m_login;
    std::shared_ptr<SignupUsecase> m_signup;
    std::shared_ptr<ForgotPasswordUsecase> m_forgotPassword;
    std::shared_ptr<GetUserUsercase> m_getUser;
    core::RetryPolicy m_retryPolicy;

    std::optional<UserModel> m_currentUser;
    // Raised by every sign-out: a sign-in that started before it must not sign the user in.
    uint64_t m_session = 0;
};

} // namespace kv::auth
