// What the account pages ask of the accounts container.
#pragma once

#include "core/bloc/union.h"
#include "core/bloc/view_context.h"

#include <QString>

#include <variant>

namespace kv::auth {

using core::ViewContext;

// Starts the restore of a stored session. The context appears in the text form, but the handler
// does not read it.
struct StartedEvent {
    static constexpr const char* caseName = "started";
    ViewContext context;
    bool operator==(const StartedEvent&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context); }
};

// Equality compares the password too, so two logins that differ only there are different events,
// even though their text forms give no password value.
struct LoginEvent {
    static constexpr const char* caseName = "login";
    ViewContext context;
    QString emailAddress;
    QString password;
    bool operator==(const LoginEvent&) const = default;
    void describe(core::TextForm& f) const
    {
        // The secret call receives just the field's name, so the password's value cannot reach the
        // text form.
        f.field("context", context).field("emailAddress", emailAddress).secret("password");
    }
};

// Carries the sign-up answers without a user id; the bloc chooses the id when it copies these
// fields into SignupDetails.
struct SignUpExtendedEvent {
    static constexpr const char* caseName = "signUpExtended";
    ViewContext context;
    QString displayName;
    QString emailAddress;
    QString password;
    QString mobileNumber;
    QString userType;
    QString studioName;
    QString websiteUrl;
    QString referralSource;
    bool operator==(const SignUpExtendedEvent&) const = default;
    void describe(core::TextForm& f) const
    {
        // The fields are listed by hand, so a new member stays out of the text form until it is
        // added here, through secret if its value must not be shown.
        f.field("context", context)
            .field("displayName", displayName)
            .field("emailAddress", emailAddress)
            .secret("password")
            .field("mobileNumber", mobileNumber)
            .field("userType", userType)
            .field("studioName", studioName)
            .field("websiteUrl", websiteUrl)
            .field("referralSource", referralSource);
    }
};

// The only one of the five events without a view context.
struct ForgotPasswordEvent {
    static constexpr const char* caseName = "forgotPassword";
    QString emailAddress;
    bool operator==(const ForgotPasswordEvent&) const = default;
    void describe(core::TextForm& f) const { f.field("emailAddress", emailAddress); }
};

// The bloc also adds this event itself when the signed-in-user service signals a sign-out request,
// using the context that came with the signal.
struct SignOutEvent {
    static constexpr const char* caseName = "signOut";
    ViewContext context;
    bool operator==(const SignOutEvent&) const = default;
    void describe(core::TextForm& f) const { f.field("context", context); }
};

using AuthenticationEvent =
    std::variant<StartedEvent, LoginEvent, SignUpExtendedEvent, ForgotPasswordEvent, SignOutEvent>;

} // namespace kv::auth

// Written at global scope because a specialisation must stand in a namespace that encloses its
// template, and kv::auth does not enclose kv::core.
template <>
inline constexpr const char* kv::core::unionName<kv::auth::AuthenticationEvent> = "AuthenticationEvent";
