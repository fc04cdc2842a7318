// Holds who is signed in and runs restore, sign-in, sign-up, password reset and sign-out. It
// alone moves the router to "/home" or "/login" after an account event, and it keeps the
// signed-in-user service current for everyone else.
#pragma once

#include "core/bloc/bloc.h"
#include "core/services/signed_in_user_service.h"
#include "core/utils/retry.h"
#include "features/authentication/domain/usecases/forgot_password_usecase.h"
#include "features/authentication/domain/usecases/get_user_usercase.h"
#include "features/authentication/domain/usecases/login_usecase.h"
#include "features/authentication/domain/usecases/signup_usecase.h"
#include "features/authentication/presentation/bloc/authentication_event.h"
#include "features/authentication/presentation/bloc/authentication_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace kv::auth {

class AuthenticationBloc : public core::Bloc<AuthenticationEvent, AuthenticationState> {
    Q_OBJECT
public:
    // Sign-out requests made through `signedInUser` arrive here as sign-out events.
    AuthenticationBloc(std::shared_ptr<LoginUsecase> login, std::shared_ptr<SignupUsecase> signup,
                       std::shared_ptr<ForgotPasswordUsecase> forgotPassword, std::shared_ptr<GetUserUsercase> getUser,
                       std::shared_ptr<core::SignedInUserService> signedInUser, core::RetryPolicy retryPolicy = {});

protected:
    void onChange(const AuthenticationState& next) override;

private:
    QCoro::Task<void> onStarted(StartedEvent event, Emitter& emit);
    QCoro::Task<void> onLogin(LoginEvent event, Emitter& emit);
    QCoro::Task<void> onSignUpExtended(SignUpExtendedEvent event, Emitter& emit);
    QCoro::Task<void> onForgotPassword(ForgotPasswordEvent event, Emitter& emit);
    QCoro::Task<void> onSignOut(SignOutEvent event, Emitter& emit);

    using UserStep = std::function<QCoro::Task<core::Result<core::UserModel>>()>;
    struct SignInTexts {
        QString operationName;
        QString errorLog;
        QString errorMessage;
    };
    // Sign-in and sign-up alike: run the account step with retries, then complete the sign-in.
    // A failure value or an error ends in the Failed state. `session` goes stale at sign-out.
    template <typename Failed>
    QCoro::Task<void> signInWith(UserStep step, SignInTexts texts, core::AsyncGuard session, Emitter& emit);
    // After a sign-in or sign-up: store the user and go home, unless a sign-out came first.
    QCoro::Task<void> completeSignIn(core::UserModel user, core::AsyncGuard session, Emitter& emit);

    std::shared_ptr<LoginUsecase> m_login;
    std::shared_ptr<SignupUsecase> m_signup;
    std::shared_ptr<ForgotPasswordUsecase> m_forgotPassword;
    std::shared_ptr<GetUserUsercase> m_getUser;
    std::shared_ptr<core::SignedInUserService> m_signedInUser;
    core::RetryPolicy m_retryPolicy;

    std::optional<core::UserModel> m_currentUser;
    // Advanced by every sign-out: a sign-in or restore that started before it must not sign
    // the user in.
    core::Generation m_session;
};

} // namespace kv::auth
