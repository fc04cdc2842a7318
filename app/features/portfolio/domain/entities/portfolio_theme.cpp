/*
 * Holds the operations on a portfolio's look: copying with replacements, debug text, the stored
 * map in both directions, and hashing. toMap writes the enumerations by name and fromMap accepts
 * only those exact names, so both sides must keep the same keys and kinds.
 */
#include "features/portfolio/domain/entities/portfolio_theme.h"

#include "features/portfolio/domain/entities/stored_map_reader.h"
#include "features/portfolio/domain/entities/stored_map_writer.h"
#include "features/portfolio/domain/entities/value_parts.h"

namespace kv::portfolio {

// Starts from a full copy, so id, portfolioId and createdAt carry over; Replacements has no place
// for them. updatedAt does not advance by itself: the caller passes the new time.
PortfolioTheme PortfolioTheme::copyWith(const Replacements& r) const
{
    PortfolioTheme copy = *this;
    copy.layout = r.layout.value_or(layout);
    copy.colorScheme = r.colorScheme.value_or(colorScheme);
    // The optional fields use a conditional because value_or would need a plain value to fall back
    // on, and the current one may be none. A none here cannot clear a colour, while an empty text
    // counts as a value and replaces it.
    copy.customPrimaryColor = r.customPrimaryColor ? r.customPrimaryColor : customPrimaryColor;
    copy.customSecondaryColor = r.customSecondaryColor ? r.customSecondaryColor : customSecondaryColor;
    copy.fontFamily = r.fontFamily ? r.fontFamily : fontFamily;
    copy.fontSize = r.fontSize ? r.fontSize : fontSize;
    copy.showLogo = r.showLogo.value_or(showLogo);
    copy.showContactInfo = r.showContactInfo.value_or(showContactInfo);
    copy.showSocialLinks = r.showSocialLinks.value_or(showSocialLinks);
    copy.updatedAt = r.updatedAt.value_or(updatedAt);
    return copy;
}

QString PortfolioTheme::toString() const
{
    return ValueText("PortfolioTheme")
        .field("id", id)
        .field("portfolioId", portfolioId)
        .field("layout", layout)
        .field("colorScheme", colorScheme)
        .field("customPrimaryColor", customPrimaryColor)
        .field("customSecondaryColor", customSecondaryColor)
        .field("fontFamily", fontFamily)
        .field("fontSize", fontSize)
        .field("showLogo", showLogo)
        .field("showContactInfo", showContactInfo)
        .field("showSocialLinks", showSocialLinks)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .text();
}

ValueMap PortfolioTheme::toMap() const
{
    return StoredMapWriter(13)
        .put("id", id)
        .put("portfolioId", portfolioId)
        .put("layout", layout)
        .put("colorScheme", colorScheme)
        .put("customPrimaryColor", customPrimaryColor)
        .put("customSecondaryColor", customSecondaryColor)
        .put("fontFamily", fontFamily)
        .put("fontSize", fontSize)
        .put("showLogo", Value(showLogo))
        .put("showContactInfo", Value(showContactInfo))
        .put("showSocialLinks", Value(showSocialLinks))
        .put("createdAt", createdAt)
        .put("updatedAt", updatedAt)
        .take();
}

PortfolioTheme PortfolioTheme::fromMap(const ValueMap& map)
{
    const StoredMapReader r(map, "theme");
    // A layout text that matches no member throws: theme field "layout" is not a member name.
    // fontSize must be a real, so 14.0 is read and an integer 14 is refused; toMap writes it as a
    // real for that reason.
    return PortfolioTheme{
        .id = r.text("id"),
        .portfolioId = r.text("portfolioId"),
        .layout = r.member<PortfolioLayout>("layout"),
        .colorScheme = r.member<PortfolioColorScheme>("colorScheme"),
        .customPrimaryColor = r.optionalText("customPrimaryColor"),
        .customSecondaryColor = r.optionalText("customSecondaryColor"),
        .fontFamily = r.optionalText("fontFamily"),
        .fontSize = r.optionalReal("fontSize"),
        .showLogo = r.yesNo("showLogo"),
        .showContactInfo = r.yesNo("showContactInfo"),
        .showSocialLinks = r.yesNo("showSocialLinks"),
        .createdAt = r.date("createdAt"),
        .updatedAt = r.date("updatedAt"),
    };
}

size_t qHash(const PortfolioTheme& v, size_t seed)
{
    // Parts are combined by exclusive or, so equal parts cancel: showLogo and showContactInfo both
    // true hash like both false. Equality has to be decided by operator==, not by the hash.
    return hashFields(seed, v.id, v.portfolioId, v.layout, v.colorScheme, v.customPrimaryColor,
                      v.customSecondaryColor, v.fontFamily, v.fontSize, v.showLogo, v.showContactInfo,
                      v.showSocialLinks, v.createdAt, v.updatedAt);
}

} // namespace kv::portfolio
