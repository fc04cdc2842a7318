// What a sign-up sends down to the data source. The user id is chosen once, before any
// retry, so a retry recognises the account that an earlier, slow attempt already made.
#pragma once

#include <QString>

namespace kv::auth {

struct SignupDetails {
    QString userId;
    QString displayName;
    QString emailAddress;
    QString password;
    QString mobileNumber;
    QString userType;
    QString studioName;
    QString websiteUrl;
    QString referralSource;

    bool operator==(const SignupDetails&) const = default;
};

} // namespace kv::auth
