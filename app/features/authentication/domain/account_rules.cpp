/*
 * Checks single form inputs and answers with a refusal text meant for the user, or nothing when
 * the text passes. The functions keep no state between calls and do not trim, so spaces count
 * towards a length. Where a field has several rules, the empty check comes first, so a blank field
 * is called required rather than invalid.
 */
#include "features/authentication/domain/account_rules.h"

#include <QRegularExpression>
#include <QUrl>

namespace kv::auth::rules {

bool isValidEmail(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9_.-]+@([A-Za-z0-9_-]+\\.)+[A-Za-z0-9_-]{2,4}")));
    return pattern.match(text).hasMatch();
}

Refusal validateEmail(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Email is required");
    if (!isValidEmail(text))
        return QStringLiteral("Please enter a valid email address");
    return std::nullopt;
}

Refusal validatePassword(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Password is required");
    // Five units are refused and six pass.
    if (text.size() < 6)
        return QStringLiteral("Password must be at least 6 characters");
    return std::nullopt;
}

Refusal validateDisplayName(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Display name is required");
    if (text.size() < 2)
        return QStringLiteral("Display name must be at least 2 characters");
    return std::nullopt;
}

Refusal validateMobileNumber(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Mobile number is required");
    // Only the length is tested: 9 units are refused, 10 pass.
    if (text.size() < 10)
        return QStringLiteral("Please enter a valid mobile number");
    return std::nullopt;
}

Refusal validateUserType(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("User type is required");
    return std::nullopt;
}

Refusal validateStudioName(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Studio/Organization name is required");
    return std::nullopt;
}

Refusal validateReferralSource(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please tell us how you heard about us");
    return std::nullopt;
}

Refusal validateWebsite(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString tested = text;
    if (!tested.startsWith(QLatin1String("http://")) && !tested.startsWith(QLatin1String("https://")))
        tested.prepend(QLatin1String("https://"));
    // A URI with a scheme and an authority: "scheme://" followed by a reference that parses strictly.
    const QUrl url(tested, QUrl::StrictMode);
    const qsizetype schemeEnd = tested.indexOf(QLatin1String("://"));
    if (url.isValid() && !url.scheme().isEmpty() && schemeEnd > 0 && schemeEnd == url.scheme().size())
        return std::nullopt;
    return QStringLiteral("Please enter a valid URL (e.g., example.com or https://example.com)");
}

} // namespace kv::auth::rules
