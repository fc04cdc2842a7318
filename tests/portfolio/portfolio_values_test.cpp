/*
 * Pins how a portfolio turns into a stored map or JSON text and back, and how its values compare,
 * copy and print. The storage tests take `fullPortfolio`, change one value of its map with
 * `edited`, and read the result through PortfolioModel::fromMap, which throws
 * std::invalid_argument for a value of the wrong kind. Store timestamps need normalizeFirestoreMap
 * before fromMap, and that step reaches the top level only. Lists compare by identity, so a
 * portfolio read back from its own map is not equal to its source until the original lists are put
 * back.
 */
#include "core/cloud/stored_dates.h"
#include "core/cloud/timestamp.h"
#include "features/portfolio/data/models/portfolio_models.h"
#include "features/portfolio/domain/entities/portfolio_field_set.h"
#include "portfolio_fixture.h"

#include <nlohmann/json.hpp>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// This is 2024-05-01 14:03:22.123456 UTC. The last three digits are below a millisecond, so a
// round trip that kept only milliseconds would be noticed.
const core::DateTime kAt = core::DateTime::fromMicrosecondsSinceEpoch(1714572202123456);

// A portfolio with one item in every list and every optional field set.
PortfolioEntity fullPortfolio()
{
    PortfolioEntity p = makePortfolio(QStringLiteral("pf1"), QStringLiteral("North Light"), kAt);
    p.profileImageUrl = QStringLiteral("http://127.0.0.1/profile.jpg");
    // This item's portfolioId is "p", set by makeGalleryItem, while the items written out below
    // use "pf1". The text test expects that "p".
    p.galleries = makeList<PortfolioGalleryItem>({makeGalleryItem(QStringLiteral("1714_0"), 0)});
    // Set and unset optionals stand side by side here and in the lists below, so both the value
    // and the null form pass through the map and the text.
    p.projects = makeList<PortfolioProject>({PortfolioProject{
        .id = QStringLiteral("11"), .portfolioId = QStringLiteral("pf1"), .name = QStringLiteral("Bride"),
        .description = QStringLiteral("A day"), .imageUrl = std::nullopt, .projectId = std::nullopt,
        .clientName = QStringLiteral("Eva"), .projectDate = kAt, .tags = makeList<QString>({QStringLiteral("wedding")}),
        .order = 0, .createdAt = kAt}});
    p.services = makeList<PortfolioService>({PortfolioService{
        .id = QStringLiteral("12"), .portfolioId = QStringLiteral("pf1"), .name = QStringLiteral("Portraits"),
        .description = QStringLiteral("One hour"), .price = QStringLiteral("100"), .duration = std::nullopt,
        .features = makeList<QString>({QStringLiteral("prints"), QStringLiteral("files")}), .order = 0,
        .createdAt = kAt}});
    p.testimonials = makeList<PortfolioTestimonial>({PortfolioTestimonial{
        .id = QStringLiteral("13"), .portfolioId = QStringLiteral("pf1"), .clientName = QStringLiteral("Rui"),
        .clientTitle = std::nullopt, .clientCompany = QStringLiteral("Rio"), .clientImageUrl = std::nullopt,
        .testimonial = QStringLiteral("Lovely"), .rating = 5, .order = 0, .createdAt = kAt}});
    p.socialLinks = makeList<SocialLink>({SocialLink{.id = QStringLiteral("14"), .portfolioId = QStringLiteral("pf1"),
                                                     .platform = SocialPlatform::instagram,
                                                     .url = QStringLiteral("https://example.test/ana"),
                                                     .label = std::nullopt, .order = 0, .createdAt = kAt}});
    // A whole number held as a double: if a writer dropped the ".0", the reader would meet an
    // integer and refuse it.
    p.theme.fontSize = 16.0;
    return p;
}

// The stored map with one value replaced or removed along a path of keys and array positions.
Value edited(const Value& value, QStringList path, const std::optional<Value>& replacement)
{
    // Each call uses up one step of the path, so the path must not be empty. With {"galleries",
    // "0", "order"} the first call finds the key, the second goes to list position 0 and the third
    // replaces the value.
    const QString head = path.takeFirst();
    if (value.isList()) {
        ValueList list = value.toList();
        // The position must exist in the list. A path can pass through a list but has to end at a
        // map key, since the next call needs a step of its own.
        const qsizetype at = head.toInt();
        list[size_t(at)] = edited(list[size_t(at)], path, replacement);
        return Value(std::move(list));
    }
    // Works on copies all the way down, so the caller's value stays as it was and can serve many
    // cases.
    ValueMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->first.toString() != head)
            continue;
        // The value is replaced in place, which keeps the order of the keys.
        if (!path.isEmpty())
            it->second = edited(it->second, path, replacement);
        else if (replacement)
            it->second = *replacement;
        else
            map.erase(it);
        // Leaves the loop at once, since erase has made the iterator invalid.
        return Value(std::move(map));
    }
    // A missing last key is added at the end; the "userId" case of the reader test relies on this.
    // If a key on the way is missing, or the key to remove is, the map comes back unchanged.
    if (replacement && path.isEmpty())
        map.emplace_back(Value(head), *replacement);
    return Value(std::move(map));
}

// Keeps the stored order, so comparing the result checks the order of the keys as well as their
// names.
QStringList keysOf(const ValueMap& map)
{
    QStringList keys;
    for (const auto& [k, v] : map)
        keys << k.toString();
    return keys;
}

TEST(PortfolioValues, StoredMapHasEveryKeyInOrderAndReadsBackEqualOnTheLists)
{
    const PortfolioEntity p = fullPortfolio();
    const ValueMap map = PortfolioModel::fromEntity(p).toMap();
    // The numbered positions used below follow from this list: 4 is logoUrl, 11 is theme, 12 is
    // status and 13 is createdAt.
    EXPECT_EQ(keysOf(map), (QStringList{"id", "name", "description", "profileImageUrl", "logoUrl", "contactInfo",
                                        "galleries", "projects", "services", "testimonials", "socialLinks", "theme",
                                        "status", "createdAt", "updatedAt"}));
    EXPECT_TRUE(map[4].second.isNull()); // logoUrl: an explicit null
    EXPECT_EQ(keysOf(map[5].second.toMap()),
              (QStringList{"email", "phone", "website", "address", "city", "state", "country", "postalCode"}));
    // The item has no title or description, yet both keys are written: none is stored as null, not
    // left out.
    EXPECT_EQ(keysOf(map[6].second.toList()[0].toMap()),
              (QStringList{"id", "portfolioId", "imageUrl", "title", "description", "category", "order", "createdAt"}));
    EXPECT_EQ(keysOf(map[11].second.toMap()),
              (QStringList{"id", "portfolioId", "layout", "colorScheme", "customPrimaryColor", "customSecondaryColor",
                           "fontFamily", "fontSize", "showLogo", "showContactInfo", "showSocialLinks", "createdAt",
                           "updatedAt"}));
    EXPECT_EQ(map[12].second, Value("draft"));
    // Dates are stored as ISO text, not as store timestamps.
    EXPECT_EQ(map[13].second, Value(kAt.toIsoString()));
    EXPECT_TRUE(map[11].second.toMap()[7].second.isDouble());

    const PortfolioEntity back = PortfolioModel::fromMap(map);
    // Compares the two maps by content, so it holds although the lists behind them are different
    // objects.
    EXPECT_EQ(back.toMap(), map);
    // Equal field by field, but the lists are new lists: not the same value.
    EXPECT_NE(back, p);
    // Putting the original lists back makes the two equal, which shows that the identity of the
    // lists was the only difference.
    const PortfolioEntity sameLists = back.copyWith({.galleries = p.galleries, .projects = p.projects,
                                                     .services = p.services, .testimonials = p.testimonials,
                                                     .socialLinks = p.socialLinks});
    EXPECT_EQ(sameLists, p);
    EXPECT_EQ(itemsOf(back.galleries), itemsOf(p.galleries));
    EXPECT_EQ(back.contactInfo, p.contactInfo);
    EXPECT_EQ(back.theme, p.theme);
}

TEST(PortfolioValues, JsonKeepsOrderAndARealFontSize)
{
    // The ordered type keeps the keys as written. The plain json type sorts them and would put
    // contactInfo first, so the check on the first key would say nothing about the writer.
    const auto json = nlohmann::ordered_json::parse(fullPortfolio().toJson());
    EXPECT_EQ(json.begin().key(), "id");
    EXPECT_TRUE(json["theme"]["fontSize"].is_number_float());
    // Looks at the text itself, to see that the number is written as 16.0 and not in another form.
    EXPECT_NE(fullPortfolio().toJson().find("\"fontSize\":16.0"), std::string::npos);
    EXPECT_TRUE(json["logoUrl"].is_null());
    EXPECT_EQ(json["galleries"][0]["order"], 0);
}

TEST(PortfolioValues, ReaderTakesOnlyTheKindsItsFieldsHave)
{
    // The one good map that all cases start from; each case edits its own copy, so no change
    // carries over to the next.
    const Value stored(fullPortfolio().toMap());
    const QString localMidnight = QStringLiteral("2024-05-01");
    struct Case {
        const char* what;
        QStringList path;
        std::optional<Value> value; // none: the key is removed
        bool reads;
    };
    // Optional fields such as title, fontSize and projectDate may be null, and title and fontSize
    // may also be missing. Required ones throw in both cases, and a required list may be empty but
    // not absent. Numbers are not converted: the integer 16 is refused for fontSize and the real
    // 1.0 for order. Enumeration names must match in case, and unknown keys are ignored.
    const Case cases[] = {
        {"status draft", {"status"}, Value("draft"), true},
        {"status published", {"status"}, Value("published"), true},
        {"status archived", {"status"}, Value("archived"), true},
        {"status capitalised", {"status"}, Value("Draft"), false},
        {"status empty", {"status"}, Value(""), false},
        {"status missing", {"status"}, std::nullopt, false},
        {"status null", {"status"}, Value(), false},
        {"platform unknown", {"socialLinks", "0", "platform"}, Value("myspace"), false},
        {"galleries missing", {"galleries"}, std::nullopt, false},
        {"galleries null", {"galleries"}, Value(), false},
        {"galleries empty", {"galleries"}, Value(ValueList{}), true},
        {"gallery element not a map", {"galleries"}, Value(ValueList{Value("x")}), false},
        {"fontSize integer", {"theme", "fontSize"}, Value(16), false},
        {"fontSize real", {"theme", "fontSize"}, Value(16.0), true},
        {"fontSize null", {"theme", "fontSize"}, Value(), true},
        {"fontSize missing", {"theme", "fontSize"}, std::nullopt, true},
        {"order real", {"galleries", "0", "order"}, Value(1.0), false},
        {"rating text", {"testimonials", "0", "rating"}, Value("5"), false},
        {"showLogo number", {"theme", "showLogo"}, Value(1), false},
        {"title missing", {"galleries", "0", "title"}, std::nullopt, true},
        {"imageUrl missing", {"galleries", "0", "imageUrl"}, std::nullopt, false},
        {"imageUrl null", {"galleries", "0", "imageUrl"}, Value(), false},
        {"description number", {"description"}, Value(5), false},
        {"clientName null (optional)", {"projects", "0", "clientName"}, Value(), true},
        {"clientName number", {"projects", "0", "clientName"}, Value(5), false},
        {"tags with a number", {"projects", "0", "tags"}, Value(ValueList{Value("a"), Value(1)}), false},
        {"features missing", {"services", "0", "features"}, std::nullopt, false},
        {"projectDate null", {"projects", "0", "projectDate"}, Value(), true},
        {"projectDate a date alone", {"projects", "0", "projectDate"}, Value(localMidnight), true},
        {"createdAt zoned", {"createdAt"}, Value("2024-05-01T14:03:22.123Z"), true},
        {"createdAt garbage", {"createdAt"}, Value("yesterday"), false},
        {"createdAt timestamp", {"createdAt"}, cloud::Timestamp{1714572202, 0}.toValue(), false},
        {"contactInfo a list", {"contactInfo"}, Value(ValueList{}), false},
        {"theme missing", {"theme"}, std::nullopt, false},
        {"userId and unknown keys", {"userId"}, Value(42), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value map = edited(stored, c.path, c.value);
        if (c.reads) {
            // Shows only that reading succeeds; what the dates turn into is checked in the next
            // test.
            EXPECT_NO_THROW(PortfolioModel::fromMap(map.toMap()));
        } else {
            // The type matters: another kind of exception would fail the case too.
            EXPECT_THROW(PortfolioModel::fromMap(map.toMap()), std::invalid_argument);
        }
    }
}

TEST(PortfolioValues, DatesReadAsLocalTimeAndWriteWithoutAZone)
{
    const Value stored(fullPortfolio().toMap());
    const auto read = [&](QStringList path, Value value) {
        return PortfolioModel::fromMap(edited(stored, path, value).toMap());
    };
    // The zoned text and the millisecond count name the same instant, 14:03:22.123 UTC. Written
    // again it has no "Z": the text is local time, so it must also be read as local time.
    const PortfolioEntity zoned = read({"createdAt"}, Value("2024-05-01T14:03:22.123Z"));
    EXPECT_EQ(zoned.createdAt, core::DateTime::fromMillisecondsSinceEpoch(1714572202123));
    EXPECT_FALSE(zoned.toMap()[13].second.toString().endsWith(QLatin1Char('Z')));

    const PortfolioEntity dateOnly = read({"projects", "0", "projectDate"}, Value("2024-05-01"));
    // A date alone means midnight in local time, not in UTC; elsewhere than on UTC the two are
    // different instants.
    EXPECT_EQ(itemsOf(dateOnly.projects)[0].projectDate,
              core::DateTime::fromQDateTime(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime)));

    // The fraction has three digits when the microseconds end in 000, and six otherwise: 120000 is
    // written "120" and 120457 is written "120457". `section` takes everything after the dot, so
    // the match also shows that no zone mark follows.
    const auto whole = core::DateTime::fromMicrosecondsSinceEpoch(1714572202120000);
    const auto micros = core::DateTime::fromMicrosecondsSinceEpoch(1714572202120457);
    EXPECT_EQ(whole.toIsoString().section(QLatin1Char('.'), 1), QStringLiteral("120"));
    EXPECT_EQ(micros.toIsoString().section(QLatin1Char('.'), 1), QStringLiteral("120457"));
}

TEST(PortfolioValues, OnlyTopLevelTimestampsAreNormalised)
{
    // The nanoseconds are cut to microseconds, not rounded: 123456789 becomes 123456, where
    // rounding would give 123457.
    const cloud::Timestamp stamp{1714572202, 123456789};
    const Value stored(fullPortfolio().toMap());
    const Value topLevel = edited(edited(stored, {"createdAt"}, stamp.toValue()), {"updatedAt"}, stamp.toValue());
    const PortfolioEntity p = PortfolioModel::fromMap(cloud::normalizeFirestoreMap(topLevel.toMap()));
    EXPECT_EQ(p.createdAt, core::DateTime::fromMicrosecondsSinceEpoch(1714572202123456));
    EXPECT_EQ(p.updatedAt, p.createdAt);

    // Normalising does not go down into lists or maps, so this timestamp reaches the reader
    // unchanged and is refused. Dates inside items and the theme must therefore be stored as text.
    const Value nested = edited(stored, {"galleries", "0", "createdAt"}, stamp.toValue());
    EXPECT_THROW(PortfolioModel::fromMap(cloud::normalizeFirestoreMap(nested.toMap())), std::invalid_argument);
    const Value inTheme = edited(stored, {"theme", "updatedAt"}, stamp.toValue());
    EXPECT_THROW(PortfolioModel::fromMap(cloud::normalizeFirestoreMap(inTheme.toMap())), std::invalid_argument);
}

TEST(PortfolioValues, EqualityHoldsListsByIdentityAndCopyWithNeverClears)
{
    const PortfolioEntity p = fullPortfolio();
    // Element-for-element equal, but another list.
    const PortfolioEntity copied = p.copyWith({.galleries = makeList(itemsOf(p.galleries))});
    EXPECT_NE(copied, p);
    // A copy that changes nothing shares the lists of its source, so it is equal.
    EXPECT_EQ(p.copyWith({.updatedAt = p.updatedAt}), p);
    // Equal values must have equal hashes, or hashed containers would fail to find them.
    EXPECT_EQ(qHash(p.copyWith({.updatedAt = p.updatedAt})), qHash(p));
    const PortfolioModel model = PortfolioModel::fromEntity(p);
    // Equality needs the same list objects, so this also shows that fromEntity shares the lists
    // instead of copying them.
    EXPECT_EQ(model, p);

    // None keeps the current value: no copyWith can clear a field.
    EXPECT_EQ(p.copyWith({.theme = std::nullopt}).theme, p.theme);
    // A null list pointer counts as none here, so it keeps the current list instead of emptying
    // it. To empty a list, pass a new empty one.
    EXPECT_EQ(p.copyWith({.galleries = nullptr}).galleries, p.galleries);
    const PortfolioTheme coloured = p.theme.copyWith({.customPrimaryColor = QStringLiteral("#112233")});
    EXPECT_EQ(coloured.copyWith({.customPrimaryColor = std::nullopt}).customPrimaryColor, QStringLiteral("#112233"));
    EXPECT_EQ(coloured.copyWith({.fontSize = 12.5}).fontSize, 12.5);
    EXPECT_EQ(coloured.copyWith({}).createdAt, p.theme.createdAt);
    const PortfolioGalleryItem item = itemsOf(p.galleries)[0].copyWith({.title = QStringLiteral("Vows")});
    EXPECT_EQ(item.title, QStringLiteral("Vows"));
    // Items follow the same rule as the portfolio: a title, once set, stays when none is passed.
    EXPECT_EQ(item.copyWith({.title = std::nullopt}).title, QStringLiteral("Vows"));
    EXPECT_EQ(item.category, QStringLiteral("Wedding"));
}

TEST(PortfolioValues, TextFormsNameEveryFieldWithNoneAsNull)
{
    const PortfolioEntity p = fullPortfolio();
    const QString itemText = itemsOf(p.galleries)[0].toString();
    // The date is put in through DateTime's own text, since the printed form can depend on the
    // local time zone. The item has its own creation time, a whole second, and not kAt.
    EXPECT_EQ(itemText, QStringLiteral("PortfolioGalleryItem(id: 1714_0, portfolioId: p, imageUrl: "
                                       "http://127.0.0.1/img/1714_0, title: null, description: null, category: "
                                       "Wedding, order: 0, createdAt: ")
                            + core::DateTime::fromMillisecondsSinceEpoch(1714572202000).toString()
                            + QLatin1Char(')'));
    EXPECT_EQ(p.contactInfo.toString(),
              QStringLiteral("ContactInfo(email: ana@studio.test, phone: null, website: null, address: null, city: "
                             "Porto, state: null, country: null, postalCode: null)"));
    const QString text = PortfolioModel::fromEntity(p).toString();
    // A model prints under the entity's name, so both give the same kind of text.
    EXPECT_TRUE(text.startsWith(QStringLiteral("PortfolioEntity(id: pf1, name: North Light, ")));
    EXPECT_TRUE(text.contains(QStringLiteral("galleries: [") + itemText + QLatin1Char(']')));
    // The printed form carries the type name, while the stored map holds the bare "draft". The two
    // are not interchangeable: the reader accepts the bare form.
    EXPECT_TRUE(text.contains(QStringLiteral("status: PortfolioStatus.draft")));
    EXPECT_TRUE(text.contains(QStringLiteral("layout: PortfolioLayout.grid, colorScheme: PortfolioColorScheme.adobeBlue")));
    EXPECT_TRUE(itemsOf(p.socialLinks)[0].toString().contains(QStringLiteral("platform: SocialPlatform.instagram")));
    EXPECT_TRUE(itemsOf(p.services)[0].toString().contains(QStringLiteral("features: [prints, files]")));
}

TEST(PortfolioValues, EnumerationsByExactMemberName)
{
    EXPECT_EQ(memberNamed<PortfolioColorScheme>(QStringLiteral("adobeBlue")), PortfolioColorScheme::adobeBlue);
    EXPECT_EQ(memberNamed<PortfolioColorScheme>(QStringLiteral("AdobeBlue")), std::nullopt);
    // "other" is a member like the rest, not a fallback: the reader test refuses the unknown
    // platform "myspace" and does not turn it into "other".
    EXPECT_EQ(memberNamed<SocialPlatform>(QStringLiteral("other")), SocialPlatform::other);
    EXPECT_EQ(memberNamed<PortfolioLayout>(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(enumText(PortfolioLayout::carousel), QStringLiteral("PortfolioLayout.carousel"));
}

TEST(PortfolioValues, AFieldSetTakesOnlyItsFieldsFromTheSender)
{
    const PortfolioEntity latest = fullPortfolio();
    // Stands for a sender whose copy differs in more than it means to change: it shares only the
    // id on purpose, and its remaining fields must not overwrite the latest ones unless the set
    // names them.
    PortfolioEntity sent = makePortfolio(latest.id, QStringLiteral("Renamed"));
    sent.theme.showLogo = false;
    const PortfolioFieldSet changes{PortfolioField::name, PortfolioField::theme};
    // Starts from `latest` and takes the name and the theme from `sent`. A field is taken whole:
    // with showLogo set to false comes the rest of the sent theme, including its font size.
    const PortfolioEntity applied = changes.applied(latest, sent);
    EXPECT_EQ(applied.name, QStringLiteral("Renamed"));
    EXPECT_EQ(applied.theme, sent.theme);
    // Lists compare by identity, so this shows that the result keeps the latest list itself and
    // not a copy of it.
    EXPECT_EQ(applied.galleries, latest.galleries);
    EXPECT_EQ(applied.description, latest.description);
    EXPECT_EQ(changes.toString(), QStringLiteral("[name, theme]"));
}

} // namespace
} // namespace kv::test
