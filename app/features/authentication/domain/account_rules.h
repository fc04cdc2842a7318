// The input rules shared by the accounts container and the sign-in and sign-up forms.
// Each answers the refusal text, or nothing when the input passes. Lengths are UTF-16 units.
#pragma once

#include <QString>

#include <optional>

namespace kv::auth::rules {

using Refusal = std::optional<QString>;

bool isValidEmail(const QString& text);

Refusal validateEmail(const QString& text);
Refusal validatePassword(const QString& text);
Refusal validateDisplayName(const QString& text);
Refusal validateMobileNumber(const QString& text);
Refusal validateUserType(const QString& text);
Refusal validateStudioName(const QString& text);
Refusal validateReferralSource(const QString& text);
// The sign-up form's optional website: empty passes; a missing scheme is assumed https.
Refusal validateWebsite(const QString& text);

} // namespace kv::auth::rules
