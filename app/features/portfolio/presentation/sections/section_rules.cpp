/*
 * Turns typed or stored text into values the editor can use, and decides which addresses it
 * accepts. The functions depend only on their arguments and constants and keep no state beyond
 * tables built on first use. Stored values that cannot be used are replaced in the result only;
 * nothing is written back. An empty optional means "no value" from the parsers but "no problem"
 * from the address check.
 */
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace kv::portfolio {

std::optional<QString> trimmedOrNone(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Only wholly blank text gives an empty list. Blank pieces between commas are kept, so "a, ,b"
// gives "a", "" and "b".
QStringList commaSeparated(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QStringList pieces = trimmed.split(QLatin1Char(','));
    for (QString& piece : pieces)
        piece = piece.trimmed();
    return pieces;
}

QString formatDate(const core::DateTime& date)
{
    const QDate day = date.toLocalQDateTime().date();
    // Day first and without leading zeros: 5 March 2024 becomes "5/3/2024".
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

std::optional<QString> socialUrlProblem(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("URL is required");
    static const QString invalid = QStringLiteral("Please enter a valid URL");
    // Looks at the text before trimming, so a line break at the end is refused and not silently
    // dropped.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return invalid;
    }
    const QString candidate = text.trimmed();
    if (candidate.startsWith(QLatin1Char('/'))) {
        // A path on the portfolio's own site; "//host" would be another site without a scheme.
        if (candidate.startsWith(QStringLiteral("//")))
            return invalid;
        // The path is checked on its own, as it has neither scheme nor host: "/about" passes.
        return QUrl(candidate, QUrl::StrictMode).isValid() ? std::nullopt : std::optional(invalid);
    }
    const QUrl url(candidate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The validity test alone is not enough: "example.com" parses as a relative path and fails
    // here for want of a scheme, and "mailto:" links fail by their scheme.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return invalid;
    return std::nullopt;
}

// Narrower than the social address check: the text is not trimmed, and a site path such as
// "/a.png" fails because it has no scheme.
bool isLoadableImageUrl(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

QList<PortfolioGalleryItem> filteredGallery(const QList<PortfolioGalleryItem>& gallery, const QString& category)
{
    if (category == kAllCategories)
        return gallery;
    QList<PortfolioGalleryItem> shown;
    for (const PortfolioGalleryItem& item : gallery) {
        // Matches the category exactly, including case, and keeps the gallery's order.
        if (item.category == category)
            shown << item;
    }
    return shown;
}

double shownFontSize(const std::optional<double>& stored)
{
    // NaN has to be caught first: it compares false with both limits, so clamp would hand it back
    // unchanged.
    if (!stored || std::isnan(*stored))
        return kDefaultFontSize;
    return std::clamp(*stored, kMinFontSize, kMaxFontSize);
}

const QStringList& fontFamilies()
{
    static const QStringList families{QStringLiteral("Inter"), QStringLiteral("Roboto"), QStringLiteral("Open Sans"),
                                      QStringLiteral("Lato"), QStringLiteral("Poppins")};
    return families;
}

// The match is exact, so "inter" counts as unknown and gives no family.
std::optional<QString> shownFontFamily(const std::optional<QString>& stored)
{
    if (stored && fontFamilies().contains(*stored))
        return stored;
    return std::nullopt;
}

std::optional<QColor> customColour(const std::optional<QString>& stored)
{
    if (!stored)
        return std::nullopt;
    QString digits = *stored;
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // At most eight digits, which is what fits in the 32-bit number read below.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    // Read as a number, shown opaque: only the low six digits count.
    const uint value = digits.toUInt(nullptr, 16);
    // "80FF6F3C" gives FF6F3C, its first two digits dropped. Short forms are not expanded: "F00"
    // is read as 000F00, a very dark green.
    return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFFu)));
}

QColor colorSchemeColour(PortfolioColorScheme scheme, const std::optional<QString>& customPrimary)
{
    switch (scheme) {
    case PortfolioColorScheme::adobeBlue:
        break;
    case PortfolioColorScheme::dark:
        return QColor(0x1A1A1A);
    case PortfolioColorScheme::light:
        return QColor(0xF5F5F5);
    case PortfolioColorScheme::custom:
        return customColour(customPrimary).value_or(QColor(0x4A90E2));
    }
    // Reached by adobeBlue and by a value outside the enum. It is the same blue that a custom
    // scheme falls back to when its colour is absent or unreadable.
    return QColor(0x4A90E2);
}

const QStringList& colourPalette()
{
    static const QStringList palette{
        QStringLiteral("#1ABC9C"), QStringLiteral("#0E4D92"), QStringLiteral("#FF6F3C"), QStringLiteral("#E53E3E"),
        QStringLiteral("#38A169"), QStringLiteral("#D69E2E"), QStringLiteral("#805AD5"), QStringLiteral("#319795"),
        QStringLiteral("#000000"), QStringLiteral("#FFFFFF"), QStringLiteral("#6B7280"), QStringLiteral("#F59E0B")};
    return palette;
}

} // namespace kv::portfolio
