// Who is signed in and how the last account request went. Only LoggedIn carries a user.
#pragma once

#include "core/bloc/union.h"
#include "core/models/user_model.h"

#include <optional>
#include <variant>

namespace kv::auth {

// Generates a state that carries no data. With no members to compare, two values of the same
// generated type are equal. The macro is undefined after its last use, so it does not leak into
// files that include this header.
#define KV_AUTH_EMPTY_STATE(Type, name)                                                                                \
    struct Type {                                                                                                      \
        static constexpr const char* caseName = name;                                                                  \
        bool operator==(const Type&) const = default;                                                                  \
    };

// AuthInitial is also the signed-out state: the bloc emits it after a sign-out, after a failed
// restore and when no user was stored.
KV_AUTH_EMPTY_STATE(AuthInitial, "initial")
KV_AUTH_EMPTY_STATE(AuthLoading, "loading")
KV_AUTH_EMPTY_STATE(LoggingIn, "loggingIn")
KV_AUTH_EMPTY_STATE(SigningUp, "signingUp")
KV_AUTH_EMPTY_STATE(SendingPasswordReset, "sendingPasswordReset")
KV_AUTH_EMPTY_STATE(PasswordResetSent, "passwordResetSent")
#undef KV_AUTH_EMPTY_STATE

struct LoggedIn {
    static constexpr const char* caseName = "loggedIn";
    // Held by value, so the state keeps its user even after the bloc resets m_currentUser.
    core::UserModel user;
    bool operator==(const LoggedIn&) const = default;
    // The user's text form masks the password hash.
    void describe(core::TextForm& f) const { f.field("user", user); }
};

// The message is text for the user: the failure's own message, or a fixed one when the login
// threw.
struct LoginFailed {
    static constexpr const char* caseName = "loginFailed";
    QString message;
    bool operator==(const LoginFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

// Has the same shape as LoginFailed but is a separate type, so signInWith can select it by
// template argument and the login page does not react to it.
struct SignupFailed {
    static constexpr const char* caseName = "signupFailed";
    QString message;
    bool operator==(const SignupFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

// Covers a failure value, an answer of false and an exception alike; only the message differs.
struct PasswordResetFailed {
    static constexpr const char* caseName = "passwordResetFailed";
    QString message;
    bool operator==(const PasswordResetFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

// Here field is the key given with the check, such as "email", and message is the refusal. The
// login page joins them as "email: Email is required".
struct AuthValidationError {
    static constexpr const char* caseName = "validationError";
    QString field;
    QString message;
    bool operator==(const AuthValidationError&) const = default;
    void describe(core::TextForm& f) const { f.field("field", field).field("message", message); }
};

using AuthenticationState =
    std::variant<AuthInitial, AuthLoading, LoggingIn, SigningUp, SendingPasswordReset, LoggedIn, LoginFailed,
                 SignupFailed, PasswordResetSent, PasswordResetFailed, AuthValidationError>;

// The signed-in user, or nothing in every other state.
inline std::optional<core::UserModel> signedInUser(const AuthenticationState& state)
{
    // For any other alternative get_if gives null instead of throwing, so the function works on
    // every state. The caller gets a copy of the user.
    if (const auto* loggedIn = std::get_if<LoggedIn>(&state))
        return loggedIn->user;
    return std::nullopt;
}

} // namespace kv::auth

// At global scope for the same reason as the event union's name: the specialisation has to enclose
// kv::core.
template <>
inline constexpr const char* kv::core::unionName<kv::auth::AuthenticationState> = "AuthenticationState";
