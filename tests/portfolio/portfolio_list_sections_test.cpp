// The projects, services, social links and testimonials sections, driven through their real
// widgets and dialogs in the editor, against the registry's container and the real store.
#include "portfolio_sections_fixture.h"

#include "core/cloud/storage.h"
#include "core/theme/app_theme.h"
#include "features/portfolio/presentation/sections/portfolio_finder.h"
#include "features/portfolio/presentation/sections/projects_management_widget.h"
#include "features/portfolio/presentation/sections/services_management_widget.h"
#include "features/portfolio/presentation/sections/social_links_management_widget.h"
#include "features/portfolio/presentation/sections/testimonials_management_widget.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Turns fixed milliseconds since the epoch into a DateTime. The builders below add the item's
// order to one base value, so creation times are the same on each run and the edit tests can
// compare them exactly.
core::DateTime at(int64_t ms)
{
    return core::DateTime::fromMillisecondsSinceEpoch(ms);
}

// Builds a link without a label. Its portfolioId is the fixed "p", not the id of the portfolio the
// test puts it in.
SocialLink link(const QString& id, int64_t order, const QString& url)
{
    return SocialLink{.id = id, .portfolioId = "p", .platform = SocialPlatform::instagram, .url = url,
                      .label = std::nullopt, .order = order, .createdAt = at(1714572202000 + order)};
}

// Builds a service without price or duration, so its card is expected to have no price chip. The
// features are empty unless given.
PortfolioService service(const QString& id, int64_t order, const QString& name, QStringList features = {})
{
    return PortfolioService{.id = id, .portfolioId = "p", .name = name, .description = "Desc " + name,
                            .price = std::nullopt, .duration = std::nullopt, .features = makeList(features),
                            .order = order, .createdAt = at(1714572202000 + order)};
}

// Builds a testimonial whose picture address points at the local machine, so no outside host is
// asked for it. Its rating of 4 differs from the 5 a new testimonial starts with, which keeps the
// two apart in the checks.
PortfolioTestimonial testimonial(const QString& id, int64_t order, const QString& client)
{
    return PortfolioTestimonial{.id = id, .portfolioId = "p", .clientName = client, .clientTitle = std::nullopt,
                                .clientCompany = std::nullopt, .clientImageUrl = QStringLiteral("http://127.0.0.1:1/a.jpg"),
                                .testimonial = "Lovely", .rating = 4, .order = order,
                                .createdAt = at(1714572202000 + order)};
}

// Builds a project with its optional fields unset. The tags are a list that is present but empty,
// not a missing one.
PortfolioProject project(const QString& id, int64_t order, const QString& name)
{
    return PortfolioProject{.id = id, .portfolioId = "p", .name = name, .description = "About " + name,
                            .imageUrl = std::nullopt, .projectId = std::nullopt, .clientName = std::nullopt,
                            .projectDate = std::nullopt, .tags = makeList<QString>({}), .order = order,
                            .createdAt = at(1714572202000 + order)};
}

// Adds a shortcut for confirming a section dialog to the shared section fixture.
class PortfolioListSectionsTest : public PortfolioSectionsTest {
protected:
    // Goes through the real button, so the form's own checks run. A refused form stays open, which
    // is why callers look at isVisible afterwards.
    static void confirm(SectionFormDialog* dialog) { dialog->confirmButton()->click(); }
};

// Takes one link through the dialog: refused without a scheme, then accepted, stored and shown on
// a card.
TEST_F(PortfolioListSectionsTest, ASocialLinkIsCheckedAddedWithItsDefaultsAndStored)
{
    const PortfolioEntity given = openStored(makePortfolio(uniqueId("pf"), "Links"));
    auto* section = show<SocialLinksManagementWidget>(EditorSection::SocialLinks);
    EXPECT_TRUE(section->showsEmptyState());

    section->addButton()->click();
    auto* dialog = dialogNamed("socialLinkDialog");
    ASSERT_NE(dialog, nullptr);
    // The test never touches the platform, so this preselected value is the one the stored link
    // must carry.
    EXPECT_EQ(dialog->findChild<QComboBox*>("platformField")->currentText(), "Website");
    field(dialog, "urlField")->setText("studio.example/about");
    confirm(dialog);
    EXPECT_EQ(field(dialog, "urlField")->errorText(), "Please enter a valid URL");
    EXPECT_TRUE(dialog->isVisible());

    // Lower bound for the new id, which is expected to be a time in milliseconds. An id that is
    // not a number would make toLongLong return 0 and fail the check.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The outer spaces must be gone from the stored address. The label, being only spaces, must be
    // stored as no label at all and not as an empty string.
    field(dialog, "urlField")->setText("  https://studio.example/about  ");
    field(dialog, "labelField")->setText("   ");
    confirm(dialog);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).socialLinks).size() == 1; }));
    const SocialLink stored = itemsOf(storedNow(given.id).socialLinks).first();
    EXPECT_EQ(stored.url, "https://studio.example/about");
    EXPECT_EQ(stored.label, std::nullopt);
    EXPECT_EQ(stored.platform, SocialPlatform::website);
    // The order of a new link is the length of the list before it, here 0.
    EXPECT_EQ(stored.order, 0);
    EXPECT_EQ(stored.portfolioId, given.id);
    EXPECT_GE(stored.id.toLongLong(), before);
    EXPECT_EQ(storedNow(given.id).name, given.name) << "the rest of the portfolio stays as stored";

    // The section may be missing or not yet refilled while the save is taken over, so the pointer
    // is tested before its cards are counted.
    ASSERT_TRUE(waitFor([&] { return current<SocialLinksManagementWidget>() && current<SocialLinksManagementWidget>()->cards().size() == 1; }));
    QWidget* card = current<SocialLinksManagementWidget>()->cards().first();
    EXPECT_EQ(card->findChild<QLabel*>("platformLabel")->text(), "Website");
    // Without a label the card has no label widget at all, not an empty one.
    EXPECT_EQ(card->findChild<QLabel*>("linkLabel"), nullptr);
}

// The message comes from a refused confirm and has to go as soon as the text changes, without
// another confirm.
TEST_F(PortfolioListSectionsTest, ACorrectedUrlNoLongerShowsItsMessage)
{
    openStored(makePortfolio(uniqueId("pf"), "Links"));
    auto* section = show<SocialLinksManagementWidget>(EditorSection::SocialLinks);
    section->addButton()->click();
    auto* dialog = dialogNamed("socialLinkDialog");
    ASSERT_NE(dialog, nullptr);
    FormTextField* url = field(dialog, "urlField");
    url->setText("studio.example/about");
    confirm(dialog);
    ASSERT_EQ(url->errorText(), "Please enter a valid URL");
    auto* edit = url->findChild<QLineEdit*>();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "https://");
    EXPECT_EQ(url->errorText(), QString());
    EXPECT_TRUE(dialog->isVisible()) << "editing only clears the message";
}

TEST(FormTextFieldTest, EditingTheTextClearsItsMessage)
{
    // One line gives a QLineEdit and three lines a QPlainTextEdit. These are separate Qt classes
    // with their own change signals, so clearing the message has to work for both.
    for (const int lines : {1, 3}) {
        // Adds the line count to a failure message, to tell which of the two rounds failed.
        SCOPED_TRACE(lines);
        FormTextField field(QStringLiteral("Text"), QStringLiteral("Hint"), lines);
        field.show();
        field.setError(QStringLiteral("Text is required"));
        ASSERT_EQ(field.errorText(), QStringLiteral("Text is required"));
        // Both branches are cast to QWidget because the conditional operator needs one common
        // type.
        QWidget* editor = lines == 1 ? static_cast<QWidget*>(field.findChild<QLineEdit*>())
                                     : static_cast<QWidget*>(field.findChild<QPlainTextEdit*>());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("a"));
        EXPECT_EQ(field.errorText(), QString());
    }
}

// Confirms the same dialog twice, before and after the portfolios are loaded. The first try must
// leave nothing behind, and the second must store exactly one link.
TEST_F(PortfolioListSectionsTest, AddPressedAgainAfterAFailedLookupAddsOneLink)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Twice");
    userId = signIn();
    storePortfolio(given, userId);
    // The container has not loaded the portfolios: the lookup fails and the dialog stays.
    core::AppRouter::go(QStringLiteral("/portfolio/editor"), given);
    editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ASSERT_NE(editor, nullptr);
    auto* section = show<SocialLinksManagementWidget>(EditorSection::SocialLinks);
    SectionFormDialog* dialog = section->showSocialLinkDialog();
    field(dialog, "urlField")->setText("https://instagram.com/studio");
    confirm(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // A link left here by the failed try would be saved together with the second one.
    EXPECT_TRUE(section->workingList().isEmpty());

    // From here on the lookup can succeed. The dialog still holds the typed address, so it is only
    // confirmed again.
    loadPortfolios();
    confirm(dialog);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(waitFor([&] { return !itemsOf(storedNow(given.id).socialLinks).isEmpty(); }));
    // A second link could still be on its way when the first is seen, so the count is taken once
    // the editor is idle.
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(itemsOf(storedNow(given.id).socialLinks).size(), 1);
}

// The next order is the length of the list, not the highest order plus one. Without "b" the links
// keep 0 and 2, the length is 2, and so the new link gets 2 as well. Orders can therefore repeat,
// and only the id identifies a link.
TEST_F(PortfolioListSectionsTest, DeletingTheMiddleLinkKeepsOrdersAndTheNextTakesTheLength)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Orders");
    given.socialLinks = makeList<SocialLink>({link("a", 0, "https://a.example"), link("b", 1, "https://b.example"),
                                              link("c", 2, "https://c.example")});
    openStored(given);
    auto* section = show<SocialLinksManagementWidget>(EditorSection::SocialLinks);
    ASSERT_EQ(section->cards().size(), 3);
    // The card's button only opens the confirmation, which is found under the window and not under
    // the section.
    section->cards().at(1)->findChild<QToolButton*>("deleteButton")->click();
    auto* confirmDialog = window.findChild<QWidget*>("confirmDeletionDialog");
    ASSERT_NE(confirmDialog, nullptr);
    confirmDialog->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).socialLinks).size() == 2; }));
    // The store and the widget do not change at the same moment, so both are waited for before the
    // next save starts.
    ASSERT_TRUE(waitFor([&] { return current<SocialLinksManagementWidget>()->cards().size() == 2; }));
    ASSERT_TRUE(waitForIdle());
    auto* fresh = current<SocialLinksManagementWidget>();
    // The last argument is the index of the link to edit. With nullopt a new link is added.
    ASSERT_TRUE(fresh->saveSocialLink("https://d.example", "", SocialPlatform::other, std::nullopt));
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).socialLinks).size() == 3; }));
    QList<int64_t> orders;
    // Held in a variable for the whole loop: before C++23, a temporary entity inside the range
    // expression would be destroyed before the first round, which matters if the items only refer
    // to it.
    const PortfolioEntity stored = storedNow(given.id);
    for (const SocialLink& l : itemsOf(stored.socialLinks))
        orders << l.order;
    EXPECT_EQ(orders, (QList<int64_t>{0, 2, 2}));
}

// The editor and the store disagree about positions: "s2" is at index 1 in the editor but at index
// 2 in the store, behind "s0". An edit applied by index would change "s1", so the service has to
// be found by its id.
TEST_F(PortfolioListSectionsTest, ServicesEditAndDeleteTheServiceOfTheirIdAndShowTheirChips)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Services");
    given.services = makeList<PortfolioService>(
        {service("s1", 0, "Weddings", {"a", "b", "c", "d", "e"}), service("s2", 1, "Portraits", {"x", "y", "z"})});
    // The store holds a service in front that the editor's copy does not know of.
    PortfolioEntity storedVersion = given;
    // "s0" has order 5 and still stands first, so position in the list and order are different
    // things here.
    storedVersion.services = makeList<PortfolioService>({service("s0", 5, "Events"), given.services->at(0), given.services->at(1)});
    openStored(given, storedVersion);
    auto* section = show<ServicesManagementWidget>(EditorSection::Services);
    ASSERT_EQ(section->cards().size(), 2);
    // Five features show as three chips and "+2 more". The second service has exactly three and
    // gets no such label.
    EXPECT_EQ(section->cards().at(0)->findChildren<QLabel*>("featureChip").size(), 3);
    EXPECT_EQ(section->cards().at(0)->findChild<QLabel*>("moreFeatures")->text(), "+2 more");
    EXPECT_EQ(section->cards().at(1)->findChild<QLabel*>("moreFeatures"), nullptr);
    EXPECT_EQ(section->cards().at(1)->findChild<QLabel*>("priceChip"), nullptr);

    SectionFormDialog* dialog = section->showServiceDialog(1);
    EXPECT_EQ(field(dialog, "featuresField")->text(), "x, y, z");
    field(dialog, "priceField")->setText(" $100 ");
    // Splitting at commas keeps empty parts, so this gives three features, the middle one empty.
    field(dialog, "featuresField")->setText("x,,z");
    confirm(dialog);
    // QList::value returns a default-built service when the index is out of range, so polling is
    // fine even while the list is short. at(2) is used only after this has succeeded.
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).services).value(2).price == QStringLiteral("$100"); }));
    const PortfolioService edited = itemsOf(storedNow(given.id).services).at(2);
    EXPECT_EQ(edited.id, "s2");
    // The order stays that of the edited service and is not replaced by its place in the stored
    // list, which is 2.
    EXPECT_EQ(edited.order, 1);
    EXPECT_EQ(itemsOf(edited.features), (QStringList{"x", "", "z"}));
    // The service the editor did not know of must survive the save: the edit goes into the stored
    // list and does not overwrite it with the editor's own.
    EXPECT_EQ(itemsOf(storedNow(given.id).services).at(0).name, "Events");
    ASSERT_TRUE(waitForIdle());

    // The reloaded list is the stored one: its second card is "s1".
    auto* fresh = current<ServicesManagementWidget>();
    ASSERT_EQ(fresh->workingList().at(1).id, "s1");
    // Deletes directly, without the confirmation. Row 1 is "s1" now, where it was "s2" before the
    // reload.
    ASSERT_TRUE(fresh->performDeleteService(1));
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).services).size() == 2; }));
    QStringList ids;
    const PortfolioEntity stored = storedNow(given.id);
    for (const PortfolioService& s : itemsOf(stored.services))
        ids << s.id;
    EXPECT_EQ(ids, (QStringList{"s0", "s2"}));
}

// The portfolios are not loaded here either, so nothing can be saved. Unlike the social links
// dialog, which stays open in that case, these two close theirs and show a notice.
TEST_F(PortfolioListSectionsTest, ASilentSectionSaysNothingWasSavedAndClosesItsDialog)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Silent");
    userId = signIn();
    storePortfolio(given, userId);
    core::AppRouter::go(QStringLiteral("/portfolio/editor"), given);
    editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ASSERT_NE(editor, nullptr);
    for (const EditorSection which : {EditorSection::Services, EditorSection::Testimonials}) {
        // The two sections have different widget types, so the current one is taken as their
        // common base, ItemListSection, instead of through show.
        editor->selectSection(which);
        auto* section = qobject_cast<ItemListSection*>(editor->sectionHost()->current());
        ASSERT_NE(section, nullptr);
        section->addButton()->click();
        auto* dialog = dialogNamed(which == EditorSection::Services ? "serviceDialog" : "testimonialDialog");
        ASSERT_NE(dialog, nullptr);
        // The list covers the fields of both dialogs. field gives null for a name the open dialog
        // does not have, and that name is skipped.
        for (const char* name : {"nameField", "descriptionField", "clientNameField", "testimonialField"}) {
            if (FormTextField* f = field(dialog, name))
                f->setText("Filled");
        }
        confirm(dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(snackBarText(), kNothingSavedNotice);
        EXPECT_TRUE(snackBar()->styleSheet().contains(core::AppColors::warning.name()));
    }
    // Gives a save that should not happen the time to show itself before the store is read.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(itemsOf(storedNow(given.id).services).isEmpty());
}

// Follows the testimonials through card display, a delete, an addition with defaults and an edit,
// each step working on the list the previous one stored.
TEST_F(PortfolioListSectionsTest, ATestimonialGetsItsDefaultsStarsAndSecondLine)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Kind words");
    given.testimonials = makeList<PortfolioTestimonial>(
        {testimonial("t0", 0, "ana"), testimonial("t1", 1, ""), testimonial("t2", 2, "Rui")});
    openStored(given);
    auto* section = show<TestimonialsManagementWidget>(EditorSection::Testimonials);
    ASSERT_EQ(section->cards().size(), 3);
    // The initial is the first letter in upper case, "ana" giving "A". An empty name gives "?".
    EXPECT_EQ(section->cards().at(0)->findChild<QWidget*>("avatar")->property("initial").toString(), "A");
    EXPECT_EQ(section->cards().at(1)->findChild<QWidget*>("avatar")->property("initial").toString(), "?");
    EXPECT_EQ(section->cards().at(0)->findChildren<QWidget*>("filledStar").size(), 4);

    // Delete the middle one, then add: orders 0, 2 and 2; the new one rates 5 unless tapped.
    ASSERT_TRUE(section->performDeleteTestimonial(1));
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).testimonials).size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return current<TestimonialsManagementWidget>()->cards().size() == 2; }));
    ASSERT_TRUE(waitForIdle());
    auto* fresh = current<TestimonialsManagementWidget>();
    SectionFormDialog* dialog = fresh->showTestimonialDialog();
    field(dialog, "clientNameField")->setText(" Marta ");
    field(dialog, "companyField")->setText("Acme");
    field(dialog, "clientTitleField")->setText("   ");
    field(dialog, "testimonialField")->setText("Great light");
    // Read before a star is tapped, so this is the starting value.
    EXPECT_EQ(dialog->findChild<QWidget*>("ratingField")->property("rating").toInt(), 5);
    // The star names count from 0, so this is the first star and sets the rating to 1.
    dialog->findChild<QToolButton*>("ratingStar0")->click();
    confirm(dialog);
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).testimonials).size() == 3; }));
    const PortfolioTestimonial added = itemsOf(storedNow(given.id).testimonials).last();
    EXPECT_EQ(added.clientName, "Marta");
    EXPECT_EQ(added.clientTitle, std::nullopt);
    EXPECT_EQ(added.rating, 1);
    EXPECT_EQ(added.order, 2);
    // Only the testimonials built by the helper have a picture. One added through the dialog has
    // none.
    EXPECT_EQ(added.clientImageUrl, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return current<TestimonialsManagementWidget>()->cards().size() == 3; }));
    // The title was only spaces, so the second line is the company alone, with no separator left
    // over.
    EXPECT_EQ(current<TestimonialsManagementWidget>()->cards().last()->findChild<QLabel*>("clientLine")->text(), "Acme");

    // An edit keeps id, order, creation time and picture.
    ASSERT_TRUE(waitForIdle());
    // The last two arguments are the rating, 3, and the index to edit, 0. Picture, order and
    // creation time are not passed in, so they have to be taken over from the existing item.
    ASSERT_TRUE(current<TestimonialsManagementWidget>()->saveTestimonial("Ana B", QStringLiteral("CEO"), std::nullopt,
                                                                         "Edited", 3, 0));
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).testimonials).first().clientName == "Ana B"; }));
    const PortfolioTestimonial edited = itemsOf(storedNow(given.id).testimonials).first();
    EXPECT_EQ(edited.id, "t0");
    EXPECT_EQ(edited.order, 0);
    EXPECT_EQ(edited.createdAt, given.testimonials->first().createdAt);
    EXPECT_EQ(edited.clientImageUrl, given.testimonials->first().clientImageUrl);
}

// Covers adding a project through the dialog, from the required fields to its card, and then
// renaming another one.
TEST_F(PortfolioListSectionsTest, AProjectKeepsEmptyTagsShowsItsDateAndKeepsItsIdentityOnEdit)
{
    PortfolioEntity given = makePortfolio(uniqueId("pf"), "Projects");
    given.projects = makeList<PortfolioProject>({project("p0", 0, "First")});
    openStored(given);
    auto* section = show<ProjectsManagementWidget>(EditorSection::Projects);
    ASSERT_EQ(section->cards().size(), 1);

    ProjectDialog* dialog = section->showProjectDialog();
    // Confirming the empty form must mark both required fields at once, not only the first.
    confirm(dialog);
    EXPECT_EQ(dialog->nameField()->errorText(), "Project name is required");
    EXPECT_EQ(dialog->descriptionField()->errorText(), "Description is required");
    EXPECT_TRUE(dialog->isVisible());
    dialog->nameField()->setText(" Wedding ");
    dialog->descriptionField()->setText("Summer");
    dialog->clientField()->setText("  ");
    dialog->tagsField()->setText("wedding,,summer");
    // The date is the start of the day in local time. It is shown as day/month/year without
    // leading zeros, so 5 January 2024 reads 5/1/2024.
    dialog->setProjectDate(core::DateTime::fromQDateTime(QDate(2024, 1, 5).startOfDay()));
    EXPECT_EQ(dialog->dateBox()->text(), "5/1/2024");
    confirm(dialog);
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).projects).size() == 2; }));
    const PortfolioProject added = itemsOf(storedNow(given.id).projects).last();
    EXPECT_EQ(added.name, "Wedding");
    EXPECT_EQ(added.clientName, std::nullopt);
    EXPECT_EQ(itemsOf(added.tags), (QStringList{"wedding", "", "summer"}));
    // One project was there before, so the new one gets order 1.
    EXPECT_EQ(added.order, 1);
    ASSERT_TRUE(waitFor([&] { return current<ProjectsManagementWidget>()->cards().size() == 2; }));
    QWidget* card = current<ProjectsManagementWidget>()->cards().last();
    EXPECT_EQ(card->findChild<QLabel*>("projectDate")->text(), "5/1/2024");
    // The empty tag between the two commas gets a chip too, which makes three.
    EXPECT_EQ(card->findChildren<QLabel*>("tagChip").size(), 3);

    ASSERT_TRUE(waitForIdle());
    // With an index the dialog opens on that project for editing. Without one, as above, it starts
    // empty.
    ProjectDialog* edit = current<ProjectsManagementWidget>()->showProjectDialog(0);
    EXPECT_EQ(edit->nameField()->text(), "First");
    edit->nameField()->setText("First, renamed");
    confirm(edit);
    ASSERT_TRUE(waitFor([&] { return itemsOf(storedNow(given.id).projects).first().name == "First, renamed"; }));
    const PortfolioProject renamed = itemsOf(storedNow(given.id).projects).first();
    // Only the name was changed in the dialog. Id, order and creation time have to come from the
    // project being edited.
    EXPECT_EQ(renamed.id, "p0");
    EXPECT_EQ(renamed.order, 0);
    EXPECT_EQ(renamed.createdAt, given.projects->first().createdAt);
    EXPECT_EQ(renamed.projectId, std::nullopt);
}

// Checks the limits of the calendar and that a clicked day reaches the dialog.
TEST_F(PortfolioListSectionsTest, TheDatePickerOffersDaysFrom2000ToToday)
{
    openStored(makePortfolio(uniqueId("pf"), "Dates"));
    auto* section = show<ProjectsManagementWidget>(EditorSection::Projects);
    ProjectDialog* dialog = section->showProjectDialog();
    dialog->dateBox()->click();
    auto* calendar = window.findChild<QCalendarWidget*>("dateCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
    // No date has been chosen yet, so the calendar opens on today.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    // Qt signals are public functions, so the click on a day is emitted directly and no day cell
    // has to be found. It sets the date without a further confirm.
    Q_EMIT calendar->clicked(QDate(2001, 2, 3));
    EXPECT_EQ(dialog->dateBox()->text(), "3/2/2001");
    // Compared as local time, because the chosen day is stored as its local midnight. In UTC it
    // could fall on the day before.
    EXPECT_EQ(dialog->projectDate()->toLocalQDateTime(), QDate(2001, 2, 3).startOfDay());
}

// Tries the same picture twice: first in a portfolio that was never stored, where it is refused,
// then in a stored one, where it is uploaded and its object is checked.
TEST_F(PortfolioListSectionsTest, AProjectImageIsStoredAsJpegUnderItsOwnNameOnceTheDialogHasAnId)
{
    QTemporaryDir files;
    QImage image(1600, 900, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The extra dot shows that the stored name keeps the whole file name and does not cut it at
    // the first dot.
    const QString picked = files.filePath("cover.shot.png");
    ASSERT_TRUE(image.save(picked, "PNG"));

    // A portfolio not stored yet has no folder: the image is refused with a notice.
    userId = signIn();
    core::AppRouter::go(QStringLiteral("/portfolio/editor"));
    editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ProjectDialog* unsaved = show<ProjectsManagementWidget>(EditorSection::Projects)->showProjectDialog();
    // Hands over the path directly, as if it had been chosen, so no file picker opens.
    unsaved->uploadPicked(picked);
    EXPECT_EQ(snackBarText(), "Save the portfolio first, then add its project images.");
    EXPECT_FALSE(unsaved->isUploading());
    EXPECT_EQ(unsaved->imageUrl(), std::nullopt);
    unsaved->close();

    const PortfolioEntity given = makePortfolio(uniqueId("pf"), "Covers");
    // The portfolio is stored before the load, so that the load can find it, and the editor is
    // opened only after both.
    storePortfolio(given, userId);
    loadPortfolios();
    core::AppRouter::go(QStringLiteral("/portfolio/editor"), given);
    editor = qobject_cast<PortfolioEditorPage*>(core::AppRouter::router().currentPage());
    ProjectDialog* dialog = show<ProjectsManagementWidget>(EditorSection::Projects)->showProjectDialog();
    dialog->uploadPicked(picked);
    // Read straight after the start. While the upload runs the confirm button is off, so the
    // project cannot be saved before its image has an address.
    EXPECT_TRUE(dialog->isUploading());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !dialog->isUploading(); }));
    // The end of the upload does not prove that it worked, so the address is checked on its own.
    // On failure the snack bar's text is printed with it.
    ASSERT_TRUE(dialog->imageUrl().has_value()) << snackBarText().toStdString();
    const cloud::FullMetadata metadata = await(cloud::Storage::instance().refFromURL(*dialog->imageUrl()).getMetadata());
    EXPECT_TRUE(metadata.fullPath.startsWith(QStringLiteral("portfolios/%1/%2/projects/project_").arg(userId, given.id)));
    // The name keeps .png although the content is a JPEG, so the type has to be read from the
    // metadata and not from the extension.
    EXPECT_TRUE(metadata.name.endsWith("_cover.shot.png"));
    EXPECT_EQ(metadata.contentType, "image/jpeg");
    // Only the picked original is checked here: the upload must leave the user's own file in
    // place.
    EXPECT_TRUE(QFile::exists(picked));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
}

} // namespace
} // namespace kv::test
