// The rules the editor's sections apply: parsed lists, dates, addresses, titles, object names,
// theme values shown, chips and the finder of the edited portfolio by state.
#include "portfolio_fixture.h"

#include "features/portfolio/domain/portfolio_image_names.h"
#include "features/portfolio/presentation/sections/portfolio_finder.h"
#include "features/portfolio/presentation/sections/section_rules.h"
#include "features/portfolio/presentation/sections/services_management_widget.h"
#include "features/portfolio/presentation/sections/testimonials_management_widget.h"

#include <QDateTime>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Pieces are split at commas and trimmed, but an empty piece is kept: "wedding," gives "wedding"
// and "". Text that is blank as a whole gives an empty list, not a list holding one empty piece.
TEST(PortfolioSectionRules, TagsAndFeaturesKeepEmptyPieces)
{
    const struct {
        QString text;
        QStringList parsed;
    } cases[] = {
        {"wedding, portrait", {"wedding", "portrait"}},
        {"   ", {}},
        {"", {}},
        {"wedding,,portrait", {"wedding", "", "portrait"}},
        {"wedding,", {"wedding", ""}},
        {"  a ,b  ", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commaSeparated(c.text), c.parsed) << c.text.toStdString();
}

// A result of none means the address is accepted. Blank text gets its own message, and each other
// refusal shares the general one.
TEST(PortfolioSectionRules, SocialAddressesPassOnlyAsWebAddressesOrSitePaths)
{
    const QString invalid = QStringLiteral("Please enter a valid URL");
    const struct {
        QString text;
        std::optional<QString> problem;
    } cases[] = {
        {"", QStringLiteral("URL is required")},
        {"   ", QStringLiteral("URL is required")},
        {"https://instagram.com/studio", std::nullopt},
        {"http://studio.example", std::nullopt},
        {"HTTPS://Studio.Example/a?b=c", std::nullopt},
        {"/contact", std::nullopt},
        {"instagram.com/studio", invalid},
        {"https://", invalid},
        {"javascript:alert(1)", invalid},
        {"file:///etc/passwd", invalid},
        {"//evil.example/path", invalid},
        {"ftp://files.example", invalid},
        {QStringLiteral("https://a.example/\u0007x"), invalid},
        {"https://exa mple.com", invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(socialUrlProblem(c.text), c.problem) << c.text.toStdString();
}

// Narrower than the rule for social links: a path such as "/contact" passes there, but
// "/tmp/a.jpg" is not loaded as a picture.
TEST(PortfolioSectionRules, OnlyWebAddressesAreLoadedAsPictures)
{
    EXPECT_TRUE(isLoadableImageUrl("http://127.0.0.1:47615/o/a.jpg"));
    EXPECT_TRUE(isLoadableImageUrl("https://cdn.example/a.jpg"));
    for (const char* other : {"/tmp/a.jpg", "file:///tmp/a.jpg", "a.jpg", "", "data:image/png;base64,AAAA"})
        EXPECT_FALSE(isLoadableImageUrl(QString::fromLatin1(other))) << other;
}

TEST(PortfolioSectionRules, DatesShowDayMonthYearWithoutLeadingZeros)
{
    // Takes the start of the day in local time, so the expected day holds in whatever time zone
    // the test runs. `startOfDay` also copes with zones where a clock change skips midnight.
    const auto local = [](int y, int m, int d) { return core::DateTime::fromQDateTime(QDate(y, m, d).startOfDay()); };
    EXPECT_EQ(formatDate(local(2024, 3, 7)), "7/3/2024");
    EXPECT_EQ(formatDate(local(2024, 1, 5)), "5/1/2024");
    EXPECT_EQ(formatDate(local(2000, 12, 31)), "31/12/2000");
}

TEST(PortfolioSectionRules, TitlesAndObjectNamesComeFromTheFileName)
{
    // The title is the text before the first dot with its first letter in upper case, so
    // "sunset.beach.png" becomes "Sunset". ".hidden.png" has nothing before its first dot and gets
    // "New Photo".
    const struct {
        QString file;
        QString title;
        QString object;
    } cases[] = {
        {"IMG_1234.jpg", "IMG_1234", "gallery_42_IMG_1234.jpg"},
        {"sunset.beach.png", "Sunset", "gallery_42_sunset.beach.png"},
        {".hidden.png", "New Photo", "gallery_42_.hidden.png"},
        {"noextension", "Noextension", "gallery_42_noextension"},
        {"Été.JPG", "Été", "gallery_42_Été.JPG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(imageTitle(c.file), c.title) << c.file.toStdString();
        // The object name joins prefix, number and file name with underscores. Unlike the title it
        // keeps the whole file name, with all its dots and its letter case.
        EXPECT_EQ(storedImageName("gallery", 42, c.file), c.object) << c.file.toStdString();
    }
}

TEST(PortfolioSectionRules, ThemeValuesShowClampedOrEmptyAndSwatchesFallBack)
{
    // No size shows as 16, and a stored size is held between 12 and 24: 40 becomes 24 and 3
    // becomes 12.
    EXPECT_EQ(shownFontSize(std::nullopt), 16);
    EXPECT_EQ(shownFontSize(18.0), 18);
    EXPECT_EQ(shownFontSize(40.0), 24);
    EXPECT_EQ(shownFontSize(3.0), 12);
    EXPECT_EQ(shownFontFamily(QStringLiteral("Lato")), QStringLiteral("Lato"));
    // A family that is not offered gives none rather than its name, so the choice is shown empty.
    EXPECT_EQ(shownFontFamily(QStringLiteral("Comic Sans")), std::nullopt);

    // The primary colour counts for the custom scheme alone: dark with "FF0000" stays 1A1A1A. A
    // custom colour is read with or without "#", and a missing or unreadable one falls back to the
    // adobeBlue swatch. In "80FF0000" the first pair is an alpha value, which is replaced by FF to
    // keep the swatch opaque.
    const struct {
        PortfolioColorScheme scheme;
        std::optional<QString> primary;
        QRgb swatch;
    } cases[] = {
        {PortfolioColorScheme::adobeBlue, std::nullopt, 0xFF4A90E2},
        {PortfolioColorScheme::dark, QStringLiteral("FF0000"), 0xFF1A1A1A},
        {PortfolioColorScheme::light, std::nullopt, 0xFFF5F5F5},
        {PortfolioColorScheme::custom, std::nullopt, 0xFF4A90E2},
        {PortfolioColorScheme::custom, QStringLiteral("0E4D92"), 0xFF0E4D92},
        {PortfolioColorScheme::custom, QStringLiteral("#0E4D92"), 0xFF0E4D92},
        {PortfolioColorScheme::custom, QStringLiteral("not a colour"), 0xFF4A90E2},
        {PortfolioColorScheme::custom, QStringLiteral("80FF0000"), 0xFFFF0000},
    };
    // `rgba()` includes the alpha part, so a swatch that is not fully opaque would fail here.
    for (const auto& c : cases)
        EXPECT_EQ(colorSchemeColour(c.scheme, c.primary).rgba(), c.swatch) << c.primary.value_or("none").toStdString();
}

TEST(PortfolioSectionRules, CardsShowThreeFeatureChipsStarsAndTheClientLine)
{
    // At most three features are shown and the rest are counted: five give three chips and "+2
    // more". Exactly three leave the count text empty.
    const struct {
        QStringList features;
        int chips;
        QString more;
    } chipCases[] = {
        {{}, 0, ""}, {{"a", "b", "c"}, 3, ""}, {{"a", "b", "c", "d"}, 3, "+1 more"}, {{"a", "b", "c", "d", "e"}, 3, "+2 more"}};
    for (const auto& c : chipCases) {
        const FeatureChips chips = featureChips(c.features);
        EXPECT_EQ(chips.shown.size(), c.chips);
        EXPECT_EQ(chips.more, c.more);
    }
    EXPECT_EQ(avatarInitial("ana"), "A");
    EXPECT_EQ(avatarInitial(""), "?");
    // The word "at" appears only when both title and company are set; with one of them, that one
    // stands alone.
    EXPECT_EQ(clientLine(QStringLiteral("CEO"), QStringLiteral("Acme")), "CEO at Acme");
    EXPECT_EQ(clientLine(std::nullopt, QStringLiteral("Acme")), "Acme");
    EXPECT_EQ(clientLine(QStringLiteral("CEO"), std::nullopt), "CEO");
    EXPECT_EQ(clientLine(std::nullopt, std::nullopt), "");

    // Filled and outlined stars add up to five in each case. A rating above the range is cut, so 9
    // gives five filled and no outlined star.
    for (const auto& [rating, filled] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{5, 5}, std::pair{9, 5}}) {
        // The parent lives for one round of the loop and deletes its stars with it.
        QWidget parent;
        QWidget* stars = buildStarRating(rating, &parent);
        EXPECT_EQ(stars->findChildren<QWidget*>("filledStar").size(), filled) << rating;
        EXPECT_EQ(stars->findChildren<QWidget*>("outlinedStar").size(), 5 - filled) << rating;
    }
}

TEST(PortfolioSectionRules, TheFinderLooksInEveryStateThatCarriesTheList)
{
    const PortfolioEntity mine = makePortfolio("mine", "Mine");
    const PortfolioEntity other = makePortfolio("other", "Other");
    // The wanted portfolio stands second, so a finder that simply took the first entry would fail.
    const PortfolioList list{other, mine};
    // The search goes through the state's list, not the portfolio the state is about:
    // PortfolioUpdated about `other` still finds "mine". The error tells two failures apart: a
    // list without the id gives "Portfolio not found", and a state that carries no list gives "No
    // portfolio loaded".
    const struct {
        PortfolioManagementState state;
        bool found;
        QString error;
    } cases[] = {
        {PortfolioUpdated{other, list}, true, ""},
        {PortfolioCreated{mine, list}, true, ""},
        {PortfolioPublished{other, {other}}, false, "Portfolio not found in portfolioPublished state"},
        {PortfoliosLoaded{list}, true, ""},
        {PortfolioDeleted{list}, true, ""},
        {PortfolioOperationFailed{"x", list}, true, ""},
        {UpdatePortfolioFailed{"x", list}, true, ""},
        {PortfolioValidationError{"name", "x", list}, true, ""},
        {PortfoliosLoaded{{other}}, false, "Portfolio not found in portfoliosLoaded state"},
        {UpdatingPortfolio{}, false, "No portfolio loaded in updatingPortfolio state"},
        {PortfolioInitial{}, false, "No portfolio loaded in initial state"},
        {LoadPortfoliosFailed{"x"}, false, "No portfolio loaded in loadPortfoliosFailed state"},
    };
    for (const auto& c : cases) {
        const PortfolioLookup lookup = findPortfolio(c.state, "mine");
        // The text of a state can include its whole list, so the trace is cut to 60 characters.
        SCOPED_TRACE(core::toText(c.state).left(60).toStdString());
        EXPECT_EQ(lookup.portfolio.has_value(), c.found);
        // EXPECT does not stop the test, so the optional is checked again before it is read.
        if (lookup.portfolio)
            EXPECT_EQ(lookup.portfolio->id, "mine");
        EXPECT_EQ(lookup.error, c.error);
    }
    EXPECT_FALSE(findPortfolio(PortfoliosLoaded{list}, "").portfolio) << "an unsaved portfolio is never found";
}

} // namespace
} // namespace kv::test
