/*
 * Drives the real editor page through its route and checks both what the page shows and what ends
 * up in the store. A test signs in a user, opens the editor, acts on its widgets and then waits
 * for the bloc, the snack bar, the router or the store to show the outcome, because saves and
 * publishes finish after the click has returned. Tests that save or publish a stored portfolio
 * load the list into the bloc before they open the page. Plain widgets passed as senders in a
 * ViewContext play the part of other pages.
 */
#include "portfolio_pages_fixture.h"

#include "core/widgets/form_fields.h"
#include "features/portfolio/data/models/portfolio_models.h"
#include "features/portfolio/presentation/widgets/basic_info_form.h"
#include "features/portfolio/presentation/widgets/busy_action_button.h"
#include "features/portfolio/presentation/widgets/section_host.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Helpers and tests share the one `editor` pointer, which openEditor replaces on each call. A test
// that still needs the former page has to copy the pointer first.
class PortfolioEditorTest : public PortfolioPagesTest {
protected:
    // Opens the editor through its route, as the dashboard does.
    PortfolioEditorPage* openEditor(std::optional<PortfolioEntity> portfolio = std::nullopt, int width = 1280)
    {
        // The window gets its size before the route is entered, so the page is built under the
        // width being tested.
        window.resize(width, 800);
        if (portfolio)
            core::AppRouter::go(QStringLiteral("/portfolio/editor"), *portfolio);
        else
            core::AppRouter::go(QStringLiteral("/portfolio/editor"));
        // The cast gives null when the router shows some other page. ASSERT_NE cannot be used in a
        // function that returns a value, so the failure is only recorded here and the null goes
        // back to the caller.
        editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    // Loads the user's portfolios into the container, as the dashboard does before an edit.
    PortfolioList loadPortfolios()
    {
        // The sender lives until the wait below is over, so the event has a live widget behind it
        // while it is handled.
        QWidget sender;
        bloc().add(LoadPortfolios{core::ViewContext{&sender}});
        EXPECT_TRUE(waitFor([&] { return std::holds_alternative<PortfoliosLoaded>(bloc().state()); }));
        return bloc().portfolios();
    }
    // Reads the document from the store again instead of taking the bloc's copy, so a test sees
    // what was really written.
    PortfolioEntity storedNow(const QString& id) const { return PortfolioModel::fromMap(storedFields(id)); }
    // An idle editor with an enabled button meets this at once. Tests therefore check that the
    // click made the editor busy before they wait here.
    bool waitForSaveEnabled()
    {
        return waitFor([&] { return editor->saveButton()->isEnabled() && !editor->isBusy(); });
    }

    PortfolioEditorPage* editor = nullptr;
};

TEST_F(PortfolioEditorTest, WithAndWithoutAPortfolioTheHeaderShowsItsButtons)
{
    const QString userId = signIn();
    // An empty status means that no portfolio is given, which is the create mode. Draft and
    // archived both offer "Publish"; only published offers "Unpublish".
    const struct {
        std::optional<PortfolioStatus> status;
        QString title;
        bool share;
        QString publish;
    } cases[] = {
        {std::nullopt, "Create Portfolio", false, QString()},
        {PortfolioStatus::draft, "Edit Portfolio", true, "Publish"},
        {PortfolioStatus::archived, "Edit Portfolio", true, "Publish"},
        {PortfolioStatus::published, "Edit Portfolio", true, "Unpublish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.publish.toStdString());
        std::optional<PortfolioEntity> given;
        if (c.status)
            given = stored(userId, QStringLiteral("Given"), *c.status);
        openEditor(given);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->title(), c.title);
        EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("editorTitle"))->text(), c.title);
        // Without a portfolio there is no share button at all, while the publish button exists but
        // is hidden. That is why one is checked for null and the other for visibility, and why the
        // publish text is compared only when a status is given.
        EXPECT_EQ(editor->shareButton() != nullptr, c.share);
        EXPECT_EQ(editor->publishButton()->isVisible(), c.status.has_value());
        if (c.status)
            EXPECT_EQ(editor->publishButton()->text(), c.publish);
        EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Save"));
        EXPECT_EQ(editor->basicInfo()->nameField()->text(), given ? given->name : QString());
        // Dereferencing the email needs a stored portfolio that has one.
        EXPECT_EQ(editor->basicInfo()->emailField()->text(), given ? *given->contactInfo.email : QString());
        EXPECT_EQ(editor->selectedSection(), EditorSection::BasicInfo);
    }
}

TEST_F(PortfolioEditorTest, TheSidebarStandsAtTheLeftFrom1024Wide)
{
    signIn();
    // 1023 and 1024 are the two sides of the limit, and 960 is a width clearly below it.
    for (const auto& [width, atLeft] : {std::pair{1023, false}, std::pair{1024, true}, std::pair{960, false}}) {
        openEditor(std::nullopt, width);
        ASSERT_TRUE(waitFor([&] { return editor->sidebar()->isVisible(); }));
        EXPECT_EQ(editor->sidebarAtLeft(), atLeft) << width;
        // The position is mapped into the editor's coordinates, since the sidebar's own geometry
        // is relative to its direct parent.
        const QRect sidebar(editor->sidebar()->mapTo(editor, QPoint(0, 0)), editor->sidebar()->size());
        if (atLeft) {
            EXPECT_EQ(sidebar.width(), 240);
            EXPECT_EQ(sidebar.left(), 0);
        } else {
            // The visibility flag multiplies the bar's width by 0 or 1, so the bar is subtracted
            // only while it shows. In an editor 960 wide, a visible bar of 14 would leave 946 for
            // the sidebar, and a hidden one the full 960.
            EXPECT_EQ(sidebar.width(), editor->width() - editor->findChild<QScrollArea*>()->verticalScrollBar()->width() *
                                                             editor->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        }
    }
}

TEST_F(PortfolioEditorTest, SaveChecksBasicInfoOnlyWhileItIsShown)
{
    signIn();
    openEditor();
    BasicInfoForm* form = editor->basicInfo();
    // Both fields are empty, so the form stops the save inside the click: the messages are there
    // at once and the editor never turns busy.
    editor->saveButton()->click();
    EXPECT_EQ(form->nameError(), QStringLiteral("Portfolio name is required"));
    EXPECT_EQ(form->descriptionError(), QStringLiteral("Description is required"));
    EXPECT_FALSE(editor->isBusy());
    // Gives anything sent by mistake time to arrive; an immediate count of 0 would prove little.
    ASSERT_TRUE(settle());
    EXPECT_EQ(bloc().portfolios().size(), 0);

    // Three blanks count as no name. The second click therefore clears the description message,
    // now that the text is given, and keeps the name message.
    form->nameField()->setText(QStringLiteral("   "));
    form->descriptionField()->setPlainText(QStringLiteral("Weddings"));
    EXPECT_EQ(form->nameError(), QStringLiteral("Portfolio name is required")) << "no check while typing";
    editor->saveButton()->click();
    EXPECT_EQ(form->nameError(), QStringLiteral("Portfolio name is required"));
    EXPECT_EQ(form->descriptionError(), QString());

    // Another section: the messages go, and a save is sent unchecked; the container refuses it.
    editor->selectSection(EditorSection::Services);
    EXPECT_EQ(form->nameError(), QString());
    editor->saveButton()->click();
    // Busy straight after the click shows that the save went past the form, although the name is
    // still blank.
    EXPECT_TRUE(editor->isBusy());
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Saving..."));
    ASSERT_TRUE(waitForSaveEnabled());
    EXPECT_FALSE(snackBarText().isEmpty());
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Save"));
}

TEST_F(PortfolioEditorTest, ARefusalRepeatedWithAnEqualStateStillEndsTheSaveAndShowsItsMessage)
{
    signIn();
    openEditor();
    // These texts pass the form, as the busy editor shows after the click, and are then refused by
    // the bloc with a PortfolioValidationError. Both attempts thus end in equal states. If the
    // second were dropped as a repeat, the editor would stay busy and the wait would run out.
    editor->basicInfo()->nameField()->setText(QStringLiteral("A"));
    editor->basicInfo()->descriptionField()->setPlainText(QStringLiteral("Weddings"));
    QString first;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (QWidget* old = snackBar())
            delete old;
        editor->saveButton()->click();
        EXPECT_TRUE(editor->isBusy());
        ASSERT_TRUE(waitForSaveEnabled());
        ASSERT_TRUE(waitFor([&] { return !snackBarText().isEmpty(); }));
        if (attempt == 0)
            first = snackBarText();
        EXPECT_EQ(snackBarText(), first);
    }
    EXPECT_TRUE(std::holds_alternative<PortfolioValidationError>(bloc().state()));
}

TEST_F(PortfolioEditorTest, ACreateStoresTheThemeChosenBeforeAndGoesToTheDashboard)
{
    const QString userId = signIn();
    openEditor();
    // The blanks around the name and the phone number must be gone in the stored portfolio: "
    // Coastal Weddings " becomes "Coastal Weddings".
    editor->basicInfo()->nameField()->setText(QStringLiteral("  Coastal Weddings "));
    editor->basicInfo()->descriptionField()->setPlainText(QStringLiteral("Sea and sand"));
    editor->basicInfo()->phoneField()->setText(QStringLiteral(" +351 22 000 "));
    editor->selectSection(EditorSection::Customization);
    PortfolioTheme chosen = editor->sectionInputs().theme;
    chosen.id = QStringLiteral("theme-1");
    chosen.colorScheme = PortfolioColorScheme::dark;
    // Calls the callback that is handed to the sections, in place of a click in the customization
    // section. The new theme id becomes part of the section's identity, which shows that the
    // editor took the theme in before any save.
    editor->sectionInputs().themeChanged(chosen);
    EXPECT_EQ(editor->sectionHost()->currentIdentity(), QStringLiteral("customization_theme-1"));
    editor->saveButton()->click();
    // A finished create leaves the editor, so the change of route marks the end of the save.
    ASSERT_TRUE(waitFor([&] { return core::AppRouter::location() == QStringLiteral("/portfolio/dashboard"); }));
    EXPECT_EQ(snackBarText(), QStringLiteral("Portfolio created successfully!"));
    ASSERT_EQ(storedCountOf(userId), 1);
    // The test does not know the new portfolio's id beforehand. It takes it from the bloc's list
    // and uses it to read the stored document.
    const PortfolioEntity created = bloc().portfolios().first();
    const PortfolioEntity saved = storedNow(created.id);
    EXPECT_EQ(saved.name, QStringLiteral("Coastal Weddings"));
    EXPECT_EQ(saved.theme.id, QStringLiteral("theme-1"));
    EXPECT_EQ(saved.theme.colorScheme, PortfolioColorScheme::dark);
    EXPECT_EQ(saved.contactInfo.phone, QStringLiteral("+351 22 000"));
    // The email field was left empty, and this is stored as no value rather than as an empty text.
    EXPECT_EQ(saved.contactInfo.email, std::nullopt);
    EXPECT_EQ(saved.status, PortfolioStatus::draft);
}

TEST_F(PortfolioEditorTest, AnUpdateKeepsTheStoredContactDetailsAndListsStoredMeanwhile)
{
    const QString userId = signIn();
    PortfolioEntity given = makePortfolio(uniqueId(QStringLiteral("pf")), QStringLiteral("Studio"));
    // Mixes given and absent details. After the save the given ones must be unchanged and the
    // absent ones still absent.
    given.contactInfo = ContactInfo{.email = std::nullopt, .phone = QStringLiteral("+1234567890"), .website = std::nullopt,
                                    .address = QStringLiteral("1 Quay"), .city = QStringLiteral("Porto"),
                                    .state = std::nullopt, .country = QStringLiteral("PT"), .postalCode = QStringLiteral("4000")};
    storePortfolio(given, userId);
    loadPortfolios();
    openEditor(given);
    // A section stores a gallery image meanwhile.
    QWidget elsewhere;
    // The editor opened with an empty gallery and its copy is now behind the store. A save that
    // wrote this copy back whole would remove the new image.
    bloc().add(AddGalleryItem{core::ViewContext{&elsewhere}, given.id, {makeGalleryItem(QStringLiteral("g1"), 0)}});
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).galleries).size() == 1; }));
    editor->basicInfo()->nameField()->setText(QStringLiteral("Studio North"));
    editor->saveButton()->click();
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio updated successfully!")));
    EXPECT_FALSE(editor->isBusy());
    const PortfolioEntity saved = storedNow(given.id);
    EXPECT_EQ(saved.name, QStringLiteral("Studio North"));
    EXPECT_EQ(itemsOf(saved.galleries).size(), 1) << "the image stored meanwhile stays";
    EXPECT_EQ(saved.contactInfo.phone, QStringLiteral("+1234567890"));
    EXPECT_EQ(saved.contactInfo.email, std::nullopt);
    EXPECT_EQ(saved.contactInfo.website, std::nullopt);
    EXPECT_EQ(saved.contactInfo.address, QStringLiteral("1 Quay"));
    EXPECT_EQ(saved.contactInfo.city, QStringLiteral("Porto"));
    EXPECT_EQ(saved.contactInfo.country, QStringLiteral("PT"));
    EXPECT_EQ(saved.contactInfo.postalCode, QStringLiteral("4000"));
    // Unlike a create, an update stays on the editor page.
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/portfolio/editor"));
}

TEST_F(PortfolioEditorTest, UnpublishArchivesAndTheButtonThenOffersPublish)
{
    const QString userId = signIn();
    const PortfolioEntity given = stored(userId, QStringLiteral("Live"), PortfolioStatus::published);
    loadPortfolios();
    openEditor(given);
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Unpublish"));
    editor->publishButton()->click();
    // Checked right after the click, without a wait, so the busy text and the disabled save button
    // must be set within the click itself.
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Unpublishing..."));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio unpublished successfully!")));
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Publish"));
    EXPECT_TRUE(editor->publishButton()->isEnabled());
    // Unpublishing stores the status archived and does not return the portfolio to draft.
    EXPECT_EQ(storedNow(given.id).status, PortfolioStatus::archived);
    // The same button now publishes, which works only if the editor has taken over the status that
    // the first round returned.
    editor->publishButton()->click();
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Publishing..."));
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio published successfully!")));
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Unpublish"));
    EXPECT_EQ(storedNow(given.id).status, PortfolioStatus::published);
}

TEST_F(PortfolioEditorTest, StatesOfAnotherPortfolioOrAnotherPageAreIgnored)
{
    const QString userId = signIn();
    const PortfolioEntity mine = stored(userId, QStringLiteral("Mine"));
    const PortfolioEntity other = stored(userId, QStringLiteral("Other"));
    loadPortfolios();
    openEditor(mine);
    // Another page publishes another portfolio, and fails on a missing one.
    QWidget elsewhere;
    bloc().add(PublishPortfolio{core::ViewContext{&elsewhere}, other.id});
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<PortfolioPublished>(bloc().state()); }));
    // No document has this id, so the bloc ends in a failure that belongs to the other page.
    bloc().add(PublishPortfolio{core::ViewContext{&elsewhere}, QStringLiteral("missing")});
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<PortfolioOperationFailed>(bloc().state()); }));
    // A message shown by mistake could come late, so pending work is let through before the snack
    // bar is found empty.
    ASSERT_TRUE(settle());
    EXPECT_EQ(snackBarText(), QString());
    EXPECT_EQ(editor->publishButton()->text(), QStringLiteral("Publish"));
    EXPECT_EQ(editor->currentPortfolio()->status, PortfolioStatus::draft);

    // A save of an earlier editor of this portfolio neither lands here nor moves this page.
    PortfolioEditorPage* earlier = editor;
    earlier->basicInfo()->nameField()->setText(QStringLiteral("Renamed by the first"));
    openEditor(mine);
    earlier->savePortfolio();
    ASSERT_TRUE(waitFor([&] { return storedNow(mine.id).name == QStringLiteral("Renamed by the first"); }));
    ASSERT_TRUE(settle());
    // Both pages edit the same portfolio id, so the id alone cannot decide whose save this is. The
    // second page keeps the name it was opened with.
    EXPECT_EQ(editor->currentPortfolio()->name, QStringLiteral("Mine"));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/portfolio/editor"));
}

TEST_F(PortfolioEditorTest, ASectionStaysUnderAnEqualIdentityAndIsBuiltAfreshUnderANewOne)
{
    const QString userId = signIn();
    PortfolioEntity given = makePortfolio(uniqueId(QStringLiteral("pf")), QStringLiteral("Studio"));
    given.galleries = makeList<PortfolioGalleryItem>({makeGalleryItem(QStringLiteral("a"), 0), makeGalleryItem(QStringLiteral("b"), 1)});
    storePortfolio(given, userId);
    loadPortfolios();
    openEditor(given);
    editor->selectSection(EditorSection::Gallery);
    // The identity is made of the section's name, the number of items and their ids in order: two
    // items "a" and "b" give "gallery_2_a_b".
    EXPECT_EQ(editor->sectionHost()->currentIdentity(), QStringLiteral("gallery_2_a_b"));
    // A QPointer turns null when its object is destroyed. This lets the test tell a section that
    // was kept from one that was rebuilt.
    const QPointer<PortfolioSectionView> first = editor->sectionHost()->current();
    ASSERT_FALSE(first.isNull());

    // The editor's own save hands back an equal gallery: the same section stays.
    editor->saveButton()->click();
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio updated successfully!")));
    EXPECT_EQ(editor->sectionHost()->current(), first.data());

    // A section of this editor adds an image: the gallery section starts afresh.
    bloc().add(AddGalleryItem{core::ViewContext{editor->sectionHost()->current()}, given.id,
                              {makeGalleryItem(QStringLiteral("c"), 2)}});
    ASSERT_TRUE(waitFor([&] { return editor->sectionHost()->currentIdentity() == QStringLiteral("gallery_3_a_b_c"); }));
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(editor->isBusy()) << "a section's update does not make the editor busy";

    // An empty list still gives its count and the closing underscore. The customization section
    // has the word "default" in place of an id when no theme is set.
    EXPECT_EQ(sectionIdentity(EditorSection::SocialLinks, editor->sectionInputs()), QStringLiteral("social_links_0_"));
    EXPECT_EQ(sectionIdentity(EditorSection::Customization, SectionInputs{}), QStringLiteral("customization_default"));
}

} // namespace
} // namespace kv::test
