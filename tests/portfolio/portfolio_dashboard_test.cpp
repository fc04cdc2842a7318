/*
 * Checks the portfolio dashboard on two levels. Plain tests feed tables of values straight into
 * the layout, search, time and confirmation rules and into the card's geometry. The fixture tests
 * sign a user in, store portfolios, open a real page in the shared window and wait for its Loaded
 * view before reading the grid, menus, dialogs and notices. That order matters: the portfolios
 * have to be in the store when the page starts loading. Navigation is judged by the router's
 * location, even though its own view is hidden behind the page.
 */
#include "portfolio_pages_fixture.h"

#include "features/portfolio/presentation/pages/portfolio_dashboard_page.h"
#include "features/portfolio/presentation/widgets/dashboard_rules.h"
#include "features/portfolio/presentation/widgets/delete_portfolio_dialog.h"
#include "features/portfolio/presentation/widgets/portfolio_card_delegate.h"
#include "features/portfolio/presentation/widgets/portfolio_grid_view.h"

#include <kavisto/deployment_settings.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Keeps the order of the list, so a comparison with the result checks sorting as well as
// membership.
QStringList namesOf(const PortfolioList& list)
{
    QStringList names;
    for (const auto& p : list)
        names << p.name;
    return names;
}

// Each threshold is tested from both sides. Columns step at 600, 900 and 1200 and margins at 700
// and 1100, independently of each other: 600 already has two columns but still the narrow {16, 24}
// margins.
TEST(PortfolioDashboardRules, ColumnsAndMarginsFollowTheWindowWidth)
{
    const struct {
        int width;
        int columns;
        PageMargins margins;
    } cases[] = {
        {599, 1, {16, 24}},  {600, 2, {16, 24}},  {699, 2, {16, 24}},  {700, 2, {32, 32}},
        {899, 2, {32, 32}},  {900, 3, {32, 32}},  {1099, 3, {32, 32}}, {1100, 3, {48, 32}},
        {1199, 3, {48, 32}}, {1200, 4, {48, 32}}, {2000, 4, {48, 32}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::cardGridColumns(c.width), c.columns) << c.width;
        EXPECT_EQ(dashboardMargins(c.width), c.margins) << c.width;
    }
}

// The query is used exactly as typed, blanks included. A single space finds only "x ray"; were it
// trimmed to nothing, all four names would match. In the same way "beta " with its trailing space
// finds nothing.
TEST(PortfolioDashboardRules, SearchKeepsCaseFreeMatchesOfTheUntrimmedQueryAndSortsBothWays)
{
    // The names go in unsorted, so the A–Z results cannot come from leaving the list as it was.
    PortfolioList all;
    for (const char* name : {"beta", "Alpha", "gamma", "x ray"})
        all << makePortfolio(QString::fromLatin1(name), QString::fromLatin1(name));
    const struct {
        QString query;
        core::SortOrder order;
        QStringList expected;
    } cases[] = {
        {QString(), core::SortOrder::AToZ, {"Alpha", "beta", "gamma", "x ray"}},
        {QString(), core::SortOrder::ZToA, {"x ray", "gamma", "beta", "Alpha"}},
        {QStringLiteral("ALPH"), core::SortOrder::AToZ, {"Alpha"}},
        {QStringLiteral("A"), core::SortOrder::ZToA, {"x ray", "gamma", "beta", "Alpha"}},
        {QStringLiteral(" ray"), core::SortOrder::AToZ, {"x ray"}},
        {QStringLiteral(" "), core::SortOrder::AToZ, {"x ray"}},
        {QStringLiteral("beta "), core::SortOrder::AToZ, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesOf(visiblePortfolios(all, c.query, c.order)), c.expected) << c.query.toStdString();
}

TEST(PortfolioDashboardRules, RelativeTimesAtEachUnitBoundary)
{
    // A fixed "now" keeps each case exactly on its boundary; with the real clock the 59-second
    // case could tip into the next minute.
    const auto now = *core::DateTime::parseIso(QStringLiteral("2026-07-20T12:00:00"));
    // Counts back in whole seconds, turned into microseconds. A negative argument gives a time in
    // the future, which the last case uses.
    const auto ago = [&](int64_t seconds) {
        return core::DateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() - seconds * 1000000);
    };
    // Units are rounded down: 3599 seconds is 59m, 61 minutes is 1h, and 7 days 23 hours is still
    // 7d. From 8 days on the date itself appears, day first and without leading zeros: 20 July
    // less 8 days gives 12/7/2026. A time in the future reads "Just now".
    constexpr int64_t minute = 60, hour = 3600, day = 86400;
    const struct {
        core::DateTime updatedAt;
        QString expected;
    } cases[] = {
        {ago(0), "Just now"},
        {ago(59), "Just now"},
        {ago(minute), "1m ago"},
        {ago(hour - 1), "59m ago"},
        {ago(61 * minute), "1h ago"},
        {ago(day - 1), "23h ago"},
        {ago(day), "1d ago"},
        {ago(7 * day + 23 * hour), "7d ago"},
        {ago(8 * day), "12/7/2026"},
        {*core::DateTime::parseIso(QStringLiteral("2025-07-03T09:30:00")), "3/7/2025"},
        {ago(-hour), "Just now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeUpdateText(c.updatedAt, now), c.expected) << c.updatedAt.toString().toStdString();
}

// Blanks around the typed name are ignored, a tab included, but those inside it count: two spaces
// between the words are refused. Case has to match too, and an empty field never confirms this
// name.
TEST(PortfolioDashboardRules, DeleteIsConfirmedOnlyByTheExactNameBlanksAside)
{
    const struct {
        QString typed;
        bool confirmed;
    } cases[] = {
        {"Wedding Book", true}, {"  Wedding Book \t", true}, {"wedding book", false},
        {"Wedding  Book", false}, {"Wedding Boo", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deleteConfirmed(c.typed, QStringLiteral("Wedding Book")), c.confirmed) << c.typed.toStdString();
}

// Adds the page under test to the shared window. Tests call signIn and stored first, then
// openDashboard, then waitForLoaded; the other helpers read through the page pointer that
// openDashboard sets.
class PortfolioDashboardTest : public PortfolioPagesTest {
protected:
    // The width is set before the page exists, so its first layout already has the size the test
    // wants. The default of 1280 lies in the four-column range.
    PortfolioDashboardPage* openDashboard(int width = 1280)
    {
        window.resize(width, 800);
        page = new PortfolioDashboardPage(&window);
        window.layout()->addWidget(page);
        // The router's view sits in the same window; hiding it leaves the room to the page while
        // routes still work.
        core::AppRouter::router().view()->hide();
        page->show();
        return page;
    }
    // Loaded is also the view of a user with no portfolios, so this wait says nothing about how
    // many cards there are.
    bool waitForLoaded()
    {
        return waitFor([&] { return page->currentView() == PortfolioDashboardPage::View::Loaded; });
    }
    // Reads the names from the grid's model, after search and sorting, not from the data that was
    // loaded.
    QStringList shownNames() const { return namesOf(page->grid()->portfolioModel()->portfolios()); }

    // Null until openDashboard runs. The window owns the page; a test that opens a second one
    // deletes the first itself.
    PortfolioDashboardPage* page = nullptr;
};

// Goes from the spinner through the grid's geometry to sorting and searching. Five portfolios in
// four columns make one full row and a second row with a single card, so gaps in both directions
// can be measured.
TEST_F(PortfolioDashboardTest, ShowsTheUsersCardsFullHeightSearchesAndSorts)
{
    const QString userId = signIn();
    for (const char* name : {"beta", "Alpha", "gamma", "delta", "omega"})
        stored(userId, QString::fromLatin1(name));
    openDashboard(1250);
    // No events have been processed since the page was made, so the load cannot have finished and
    // the spinner must be on show.
    EXPECT_EQ(page->currentView(), PortfolioDashboardPage::View::Spinner);
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(shownNames(), (QStringList{"Alpha", "beta", "delta", "gamma", "omega"}));

    // Four columns, 12 apart, cards 15:14; the grid takes the height of its two rows.
    PortfolioGridView* grid = page->grid();
    // The geometry settles only after layout events, so the test waits for it before measuring.
    ASSERT_TRUE(waitFor([&] { return grid->columnCount() == 4 && grid->height() > 0; }));
    const auto rect = [&](int row) { return grid->visualRect(grid->portfolioModel()->index(row)); };
    const QSize card = grid->cardSize();
    EXPECT_EQ(rect(3).top(), rect(0).top());
    // Row 4 of the model is the first card of the second line; its distance from card 0 is
    // therefore one card height plus the gap of 12.
    EXPECT_EQ(rect(4).top() - rect(0).top(), card.height() + 12);
    EXPECT_EQ(rect(1).left() - rect(0).left() - card.width(), 12);
    // The tolerance of one pixel covers rounding of the 15:14 shape: a width of 300 gives exactly
    // 280, while 290 gives 270.67.
    EXPECT_NEAR(card.width() * 14.0 / 15.0, card.height(), 1.0);
    // Two card heights and one gap, with nothing left over; the grid shows all its rows at once
    // and has no scroll bar of its own.
    EXPECT_EQ(grid->height(), 2 * card.height() + 12);
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    // The span runs from the left edge of the first card to the right edge of the fourth. Cards
    // have whole-pixel widths, so a few pixels may remain when the row does not divide evenly.
    EXPECT_NEAR(rect(3).left() + card.width() - rect(0).left(), page->searchField()->parentWidget()->width(), 4)
        << "the cards span the tool row";

    // The tooltip names the order now in force, not the one a click would bring.
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort A–Z"));
    page->sortButton()->click();
    EXPECT_EQ(page->sortButton()->toolTip(), QStringLiteral("Sort Z–A"));
    EXPECT_EQ(shownNames(), (QStringList{"omega", "gamma", "delta", "beta", "Alpha"}));
    // "GA" is found in "omega" and "gamma" whatever the case, and the reversed order chosen before
    // the search still holds.
    page->searchField()->setText(QStringLiteral("GA"));
    EXPECT_EQ(shownNames(), (QStringList{"omega", "gamma"}));
    EXPECT_FALSE(page->showsEmptyPanel());
    page->searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->showsEmptyPanel());
    // isHidden reports that the grid itself was hidden, whether or not its window is on screen.
    EXPECT_TRUE(page->grid()->isHidden());
}

TEST_F(PortfolioDashboardTest, AUserWithoutPortfoliosSeesTheEmptyPanelThatLeadsToANewPortfolio)
{
    signIn();
    openDashboard();
    // Having no portfolios is a normal result: the page reaches Loaded and shows the panel inside
    // that view.
    ASSERT_TRUE(waitForLoaded());
    EXPECT_TRUE(page->showsEmptyPanel());
    auto* create = page->findChild<QPushButton*>(QStringLiteral("createPortfolioButton"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text(), QStringLiteral("Create New Portfolio"));
    create->click();
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/portfolio/editor"));
}

// Hover is tied to a position, not to a portfolio. Searching for "a" drops "b1" and keeps "a1" and
// "a2", so position 1 still exists and stays hovered.
TEST_F(PortfolioDashboardTest, TheHoveredCardStaysAtItsPositionWhenTheListChanges)
{
    const QString userId = signIn();
    for (const char* name : {"a1", "a2", "b1"})
        stored(userId, QString::fromLatin1(name));
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    PortfolioGridView* grid = page->grid();
    grid->setHoveredCard(1);
    EXPECT_EQ(grid->hoveredCard(), 1);
    page->searchField()->setText(QStringLiteral("a"));
    EXPECT_EQ(grid->hoveredCard(), 1);
    // The amount runs from 0 to 1 over time, so both ends are waited for instead of being read at
    // once.
    EXPECT_TRUE(waitFor([&] { return grid->hoverAmount(1) == 1.0; })) << "the border fades in";
    grid->setHoveredCard(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return grid->hoverAmount(1) == 0.0; }));
}

// The names start with a, b and c so that the A–Z order puts the draft, the published and the
// archived portfolio in rows 0, 1 and 2, matching the expected table.
TEST_F(PortfolioDashboardTest, TheMenuOffersItsEntriesByStatus)
{
    const QString userId = signIn();
    stored(userId, QStringLiteral("a draft"), PortfolioStatus::draft);
    stored(userId, QStringLiteral("b published"), PortfolioStatus::published);
    stored(userId, QStringLiteral("c archived"), PortfolioStatus::archived);
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    // Only the published card offers Share; a draft and an archived one offer Publish in the same
    // place.
    const QStringList expected[] = {{"Edit", "Publish", "Delete"}, {"Edit", "Share", "Delete"}, {"Edit", "Publish", "Delete"}};
    for (int row = 0; row < 3; ++row) {
        // makeMenu builds a menu without showing it, and the test deletes it once its entries have
        // been read.
        QMenu* menu = page->grid()->makeMenu(row);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        EXPECT_EQ(texts, expected[row]) << row;
        EXPECT_TRUE(menu->actions().last()->property("destructive").toBool());
        delete menu;
    }
    // Edit opens the editor with the card's portfolio.
    page->grid()->makeMenu(1)->actions().first()->trigger();
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/portfolio/editor"));
    auto* editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("Edit Portfolio"));
    // The optional has to be checked before it is dereferenced; an editor opened without a
    // portfolio would otherwise be read through an empty value.
    ASSERT_TRUE(editor->currentPortfolio().has_value());
    EXPECT_EQ(editor->currentPortfolio()->name, QStringLiteral("b published"));
}

TEST_F(PortfolioDashboardTest, ShareCopiesThePublicLinkWithATwoSecondNotice)
{
    const QString userId = signIn();
    const PortfolioEntity published = stored(userId, QStringLiteral("Weddings"), PortfolioStatus::published);
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    QMenu* menu = page->grid()->makeMenu(0);
    // Share is the second entry of a published card's menu. It is triggered while the menu still
    // exists, as deleting the menu can take its actions with it.
    menu->actions().at(1)->trigger();
    delete menu;
    const auto base = kv::deployment::portfolioLinkBaseUrl;
    // The base address is converted with its explicit length, so the conversion does not rely on a
    // closing zero byte.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8(base.data(), qsizetype(base.size())) + QStringLiteral("/app/portfolio/") + published.id);
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio URL copied to clipboard!")));
    EXPECT_EQ(snackBar()->property("durationMs").toLongLong(), 2000);
}

// The dialog is requested directly with the stored entity, without the menu. Its button follows
// each edit of the field: disabled when empty or in the wrong case, enabled for the right name
// with blanks around it.
TEST_F(PortfolioDashboardTest, DeletionWaitsForTheExactNameAndThenRemovesThePortfolio)
{
    const QString userId = signIn();
    const PortfolioEntity doomed = stored(userId, QStringLiteral("Old Work"));
    stored(userId, QStringLiteral("Keep"));
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    page->confirmDeletion(doomed);
    auto* dialog = window.findChild<DeletePortfolioDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->dimAlpha(), 77);
    EXPECT_EQ(dialog->blurRadius(), 5);
    EXPECT_EQ(dialog->nameField()->placeholderText(), QStringLiteral("Old Work"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->nameField()->setText(QStringLiteral("old work"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->nameField()->setText(QStringLiteral(" Old Work "));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    // The page is already in the Loaded view when the button is clicked, so waiting for the view
    // alone could end too early. The shortened list of names shows that the deletion has gone
    // through.
    ASSERT_TRUE(waitFor([&] { return page->currentView() == PortfolioDashboardPage::View::Loaded &&
                                     shownNames() == QStringList{"Keep"}; }));
    // The store is asked too, since a card could vanish from the page while its document remained.
    EXPECT_FALSE(await(portfolioDoc(doomed.id).get()).exists());
    EXPECT_EQ(window.findChild<DeletePortfolioDialog*>(), nullptr);
}

// The publish is asked for a portfolio that was never stored, which makes the failure certain
// without disturbing the stored one. Retry must then bring back the list with "Mine" in it.
TEST_F(PortfolioDashboardTest, EachClassOfStateHasItsBodyAndAFailureItsRedNotice)
{
    const QString userId = signIn();
    stored(userId, QStringLiteral("Mine"));
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    // A publish that the store refuses: the error view with the message, and a red snack bar.
    page->publishPortfolio(makePortfolio(QStringLiteral("missing-one"), QStringLiteral("Ghost")));
    ASSERT_TRUE(waitFor([&] { return page->currentView() == PortfolioDashboardPage::View::Error; }));
    const QString message = page->errorMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Server error: "))) << message.toStdString();
    // The notice repeats the text of the error view and stays for 4000 ms, twice as long as the
    // one for a copied link.
    ASSERT_TRUE(waitForSnackBar(message));
    EXPECT_EQ(snackBar()->property("durationMs").toLongLong(), 4000);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("portfoliosErrorView"))->findChild<QToolButton*>(), nullptr)
        << "no back arrow on the error view";
    // Retry loads the list again.
    page->findChild<QPushButton*>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(shownNames(), QStringList{"Mine"});
}

// The page stays open through the sign-out and must drop to the spinner by itself, so the first
// user's cards are gone before anyone else signs in.
TEST_F(PortfolioDashboardTest, AfterASignOutTheNextUserSeesNoneOfTheOldCards)
{
    const QString first = signIn();
    stored(first, QStringLiteral("First's portfolio"));
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    ASSERT_EQ(shownNames(), QStringList{"First's portfolio"});
    signedInUser()->requestSignOut(core::ViewContext{page});
    ASSERT_TRUE(waitFor([&] { return page->currentView() == PortfolioDashboardPage::View::Spinner; }));
    const QString second = signIn();
    stored(second, QStringLiteral("Second's portfolio"));
    // The old page goes first because openDashboard overwrites the pointer and would add a second
    // page to the same window layout.
    delete page;
    openDashboard();
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(shownNames(), QStringList{"Second's portfolio"});
}

// The same address is asked about twice with different answers, so the order counts: the first
// question finds the picture still loading, and repeating it later finds that the load has failed.
TEST_F(PortfolioDashboardTest, ACoverThatIsNotSetOrCannotLoadShowsThePlaceholder)
{
    const QSize size(240, 120);
    PortfolioEntity p = makePortfolio(QStringLiteral("c1"), QStringLiteral("Portraits"));
    EXPECT_TRUE(PortfolioCardDelegate::showsPlaceholder(p, size)) << "no picture";
    p.profileImageUrl = QStringLiteral("https://example.com/cover.jpg");
    EXPECT_TRUE(PortfolioCardDelegate::showsPlaceholder(p, size)) << "only loopback pictures are fetched";
    p.profileImageUrl = QStringLiteral("http://127.0.0.1:9/cover.jpg");
    EXPECT_FALSE(PortfolioCardDelegate::showsPlaceholder(p, size)) << "loading";
    EXPECT_TRUE(waitFor([&] { return PortfolioCardDelegate::showsPlaceholder(p, size); })) << "nothing answers there";
}

// Works on rectangles alone, with no widget, for a narrow, a middle and a wide card.
TEST(PortfolioCardLayout, PartsStackInsideTheCardWithTheCoverTakingTheRest)
{
    for (const int width : {240, 300, 520}) {
        // A cell is the card plus the gap of 12 in both directions: for a width of 240 the card is
        // 240 by 224 and the cell 252 by 236.
        const QRect cell(0, 0, width + 12, width * 14 / 15 + 12);
        const auto l = PortfolioCardDelegate::layOut(cell);
        EXPECT_EQ(l.card.size(), QSize(width, width * 14 / 15));
        // A part of zero width is accepted wherever it lies; the others have to be fully inside
        // the card.
        for (const QRect& part : {l.chip, l.menuButton, l.cover, l.name, l.description, l.counts, l.updated})
            EXPECT_TRUE(l.card.contains(part) || part.width() == 0) << width;
        // QRect::bottom is the last row that belongs to a rectangle, so "less than" here means
        // that no two neighbouring parts share a row of pixels.
        EXPECT_LT(l.menuButton.bottom(), l.cover.top());
        EXPECT_LT(l.cover.bottom(), l.name.top());
        EXPECT_LT(l.name.bottom(), l.description.top());
        EXPECT_LT(l.description.bottom(), l.counts.top());
        EXPECT_LT(l.counts.bottom(), l.updated.top());
        EXPECT_GT(l.cover.height(), 40) << width;
    }
    const QStringList lines = PortfolioCardDelegate::descriptionLines(
        QStringLiteral("Weddings, portraits and family sessions across the whole north coast, in every season of the year"),
        160);
    // The long text does not fit into 160 pixels twice over, so it is cut to two lines and the
    // second ends in an ellipsis. The size is asserted first because the next check indexes the
    // second line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
}

} // namespace
} // namespace kv::test
