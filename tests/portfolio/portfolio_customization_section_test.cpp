// The customization section: what it shows of a theme, how each change reaches the editor,
// the colour dialog, values it cannot show, and "Save Customization".
#include "portfolio_sections_fixture.h"

#include "features/portfolio/presentation/sections/customization_management_widget.h"
#include "core/widgets/scroll_wheel_guard.h"
#include "features/portfolio/presentation/sections/portfolio_finder.h"
#include "features/portfolio/presentation/widgets/busy_action_button.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace kv::test {
namespace {

using namespace kv::portfolio;

// Shared set-up for the section's tests: one stored portfolio whose theme the test chooses, opened
// in the editor at its customization section. The tests then call the section's own methods and
// read the outcome from editor->themeToSave() or from the store.
class PortfolioCustomizationSectionTest : public PortfolioSectionsTest {
protected:
    // The theme is taken by value because its portfolioId is replaced with the id of the fresh
    // portfolio. A caller can therefore pass the theme of a throwaway makePortfolio("x", "x") and
    // still get one that belongs to the stored portfolio.
    CustomizationManagementWidget* open(PortfolioTheme theme)
    {
        PortfolioEntity given = makePortfolio(uniqueId("pf"), "Look");
        theme.portfolioId = given.id;
        given.theme = theme;
        portfolio = openStored(given);
        return show<CustomizationManagementWidget>(EditorSection::Customization);
    }
    // Rows follow the order in which findChildren returns the swatches; the tests read row 3 for
    // the custom scheme. The row must exist, since QList::at does no clamping.
    static QString swatchStyle(QWidget* section, int schemeRow)
    {
        return section->findChildren<QLabel*>("schemeSwatch").at(schemeRow)->styleSheet();
    }
    // Holds what openStored returned, so ids and dates are compared with the opened portfolio. It
    // is filled by open() and means nothing before that call.
    PortfolioEntity portfolio;
};

// The switch is the one thing changed here, yet the theme handed over also carries the 16 the
// slider shows. The creation date and portfolio id must come through the change untouched.
TEST_F(PortfolioCustomizationSectionTest, ADefaultSizeShowsSixteenAndIsWrittenWithTheNextChange)
{
    auto* section = open(makePortfolio("x", "x").theme);
    EXPECT_EQ(section->fontSizeSlider()->value(), 16);
    EXPECT_EQ(section->fontSizeText()->text(), "16px");
    // Index -1 is a combo box with no entry chosen: the section shows no font rather than picking
    // the first in the list.
    EXPECT_EQ(section->fontFamilyField()->currentIndex(), -1);
    section->setSwitch(CustomizationManagementWidget::Switch::SocialLinks, true);
    const PortfolioTheme handed = editor->themeToSave();
    EXPECT_EQ(handed.fontSize, 16.0);
    EXPECT_TRUE(handed.showSocialLinks);
    EXPECT_EQ(handed.createdAt, portfolio.theme.createdAt);
    EXPECT_EQ(handed.portfolioId, portfolio.id);
    // Comparing pointers proves that the very same widget is still on show; a rebuilt section
    // would lose focus and scroll position even if it looked alike.
    EXPECT_EQ(editor->sectionHost()->current(), section) << "a change keeps the section";
}

// Walks through one custom colour: fallbacks, a pick from the palette, the mark on reopening, and
// a switch to another scheme. The two fallbacks differ: the scheme swatch uses #4a90e2 while the
// primary colour field reads #1ABC9C.
TEST_F(PortfolioCustomizationSectionTest, TheCustomSchemeShowsItsPanelAndSwatchesFallBack)
{
    auto* section = open(makePortfolio("x", "x").theme);
    // isVisibleTo asks whether the panel would show if the section did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(section->customColoursPanel()->isVisibleTo(section));
    section->chooseColorScheme(PortfolioColorScheme::custom);
    EXPECT_TRUE(section->customColoursPanel()->isVisibleTo(section));
    EXPECT_TRUE(swatchStyle(section, 3).contains("#4a90e2")) << swatchStyle(section, 3).toStdString();
    EXPECT_EQ(section->findChild<QWidget*>("primaryColorField")->findChild<QLabel*>("colourText")->text(), "#1ABC9C");

    // With true the dialog edits the primary colour, as the pick below shows by landing in
    // customPrimaryColor.
    QWidget* dialog = section->showColorPickerDialog(true);
    ASSERT_NE(dialog, nullptr);
    QToolButton* navy = nullptr;
    for (QToolButton* swatch : dialog->findChildren<QToolButton*>("paletteSwatch")) {
        // Before the first pick no swatch may carry the mark, although the field already displays
        // a fallback colour. The loop runs on after finding navy so that every swatch is checked.
        EXPECT_FALSE(swatch->property("marked").toBool());
        if (swatch->property("digits") == "0E4D92")
            navy = swatch;
    }
    ASSERT_NE(navy, nullptr);
    navy->click();
    // One colour has three spellings: the theme keeps bare digits, 0E4D92; the style sheet has
    // #0e4d92 in lower case; the label reads #0E4D92.
    EXPECT_EQ(editor->themeToSave().customPrimaryColor, "0E4D92");
    EXPECT_TRUE(swatchStyle(section, 3).contains("#0e4d92"));
    EXPECT_EQ(section->findChild<QWidget*>("primaryColorField")->findChild<QLabel*>("colourText")->text(), "#0E4D92");
    // The mark is read from a newly requested dialog, which has to reflect the colour now in the
    // theme.
    QWidget* again = section->showColorPickerDialog(true);
    int marked = 0;
    for (QToolButton* swatch : again->findChildren<QToolButton*>("paletteSwatch")) {
        if (swatch->property("marked").toBool()) {
            ++marked;
            EXPECT_EQ(swatch->property("digits"), "0E4D92");
        }
    }
    // Together with the check inside the loop, a count of one means that the picked swatch is
    // marked and no other is.
    EXPECT_EQ(marked, 1);
    again->close();

    section->chooseColorScheme(PortfolioColorScheme::dark);
    EXPECT_FALSE(section->customColoursPanel()->isVisibleTo(section));
    EXPECT_EQ(editor->themeToSave().customPrimaryColor, "0E4D92") << "the custom colours stay in the theme";
}

// The stored size 40 and the font "Comic Sans" have no place in the controls, which show 24 and no
// selection. What is displayed must not leak back into the theme until the user changes that very
// value.
TEST_F(PortfolioCustomizationSectionTest, StoredValuesItCannotShowStayUntilChanged)
{
    PortfolioTheme theme = makePortfolio("x", "x").theme;
    theme.fontSize = 40;
    theme.fontFamily = QStringLiteral("Comic Sans");
    theme.colorScheme = PortfolioColorScheme::custom;
    // This colour is stored with its leading #, unlike the bare digits a palette pick writes; the
    // label must still show a single #.
    theme.customPrimaryColor = QStringLiteral("#E53E3E");
    auto* section = open(theme);
    EXPECT_EQ(section->fontSizeSlider()->value(), 24);
    EXPECT_EQ(section->fontSizeText()->text(), "24px");
    EXPECT_EQ(section->fontFamilyField()->currentIndex(), -1);
    EXPECT_EQ(section->findChild<QWidget*>("primaryColorField")->findChild<QLabel*>("colourText")->text(), "#E53E3E");
    EXPECT_TRUE(swatchStyle(section, 3).contains("#e53e3e"));

    // A change of layout hands the theme over while the slider stands at 24. Reading the size from
    // the slider at this point would turn the stored 40 into 24.
    section->chooseLayout(PortfolioLayout::masonry);
    EXPECT_EQ(editor->themeToSave().fontSize, 40.0);
    EXPECT_EQ(editor->themeToSave().fontFamily, "Comic Sans");
    // Once chosen, the values replace the stored ones, and the earlier layout is still there
    // afterwards: changes add up in the editor's theme.
    section->chooseFontSize(18);
    section->chooseFontFamily("Lato");
    EXPECT_EQ(editor->themeToSave().fontSize, 18.0);
    EXPECT_EQ(editor->themeToSave().fontFamily, "Lato");
    EXPECT_EQ(editor->themeToSave().layout, PortfolioLayout::masonry);
}

// The return value of saveCustomization tells whether a save was started, not whether it has
// finished, so the first half polls the store for the new layout before it reads the font and the
// name.
TEST_F(PortfolioCustomizationSectionTest, SaveStoresTheThemeOrSaysNothingWasSaved)
{
    auto* section = open(makePortfolio("x", "x").theme);
    section->chooseLayout(PortfolioLayout::carousel);
    section->chooseFontFamily("Poppins");
    ASSERT_TRUE(section->saveCustomization());
    ASSERT_TRUE(waitFor([&] { return storedNow(portfolio.id).theme.layout == PortfolioLayout::carousel; }));
    EXPECT_EQ(storedNow(portfolio.id).theme.fontFamily, "Poppins");
    EXPECT_EQ(storedNow(portfolio.id).name, portfolio.name);

    // A portfolio the container does not hold: nothing is sent, and the section says so.
    ASSERT_TRUE(waitForIdle());
    SectionInputs other = editor->sectionInputs();
    other.portfolioId = QStringLiteral("not-stored");
    // A second section is built from the editor's inputs with only the id swapped. It lives on the
    // stack under a parent widget, which works because it is destroyed at the end of the test,
    // before that parent.
    CustomizationManagementWidget unsaved(other, editor->sectionHost());
    EXPECT_FALSE(unsaved.saveCustomization());
    EXPECT_EQ(snackBarText(), kNothingSavedNotice);
}

// Sends one wheel notch downwards (-120 in angle units) to the middle of a control. sendEvent
// delivers at once and passes through event filters on the application, so the effects can be read
// straight after the call.
void wheelDownOver(QWidget* control)
{
    const QPointF centre = QRectF(control->rect()).center();
    QWheelEvent wheel(centre, control->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

// Unset fonts must stay unset through a save. The controls display -1 and 16 for them, so a wheel
// step taken by a control, or a displayed fallback written back, would show in the stored theme.
TEST_F(PortfolioCustomizationSectionTest, ScrollingPastTheTypographyLeavesFontsAsStored)
{
    core::ScrollWheelGuard::install(*qApp); // as the root view does
    PortfolioTheme untouched = makePortfolio("x", "x").theme;
    untouched.fontFamily = std::nullopt;
    untouched.fontSize = std::nullopt;
    auto* section = open(untouched);
    auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("editorMainScroll"));
    ASSERT_NE(scroll, nullptr);
    // Without a range to scroll, the later check that the page moved could not succeed however the
    // wheel was handled.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the section scrolls at this window size";

    // The casts give both pointers the common type that the braced list needs.
    for (QWidget* control : {static_cast<QWidget*>(section->fontFamilyField()), static_cast<QWidget*>(section->fontSizeSlider())})
        wheelDownOver(control);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0) << "the wheel scrolls the page";
    EXPECT_EQ(section->fontFamilyField()->currentIndex(), -1);
    EXPECT_EQ(section->fontSizeSlider()->value(), 16);

    // This saves through the editor's own button. Waiting for the notice makes sure the write has
    // ended before the store is read.
    editor->saveButton()->click();
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio updated successfully!")));
    const PortfolioTheme stored = storedNow(portfolio.id).theme;
    EXPECT_EQ(stored.fontFamily, std::nullopt);
    EXPECT_EQ(stored.fontSize, std::nullopt);
}

// Click "Font Family", Escape, then scroll with the pointer on it: focus alone lets no wheel in.
TEST_F(PortfolioCustomizationSectionTest, FocusedTypographyControlsKeepTheirValuesUnderTheWheelYetTakeKeys)
{
    core::ScrollWheelGuard::install(*qApp);
    PortfolioTheme untouched = makePortfolio("x", "x").theme;
    untouched.fontFamily = std::nullopt;
    untouched.fontSize = std::nullopt;
    auto* section = open(untouched);
    // A widget has focus only while its window is the active one, and the hasFocus checks below
    // depend on that.
    QApplication::setActiveWindow(&window);
    auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("editorMainScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the section scrolls at this window size";
    QComboBox* family = section->fontFamilyField();
    // The combo box is brought into view first, and the position is noted afterwards, so that this
    // scrolling is not mistaken for the wheel's.
    scroll->ensureWidgetVisible(family);
    const int scrolledTo = scroll->verticalScrollBar()->value();

    // Opening the list and leaving it with Escape gives the combo box focus without choosing a
    // font. The view's visibility is polled because the popup need not change at once.
    QTest::mouseClick(family, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return family->view()->isVisible(); }));
    QTest::keyClick(family->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !family->view()->isVisible(); }));
    ASSERT_TRUE(family->hasFocus());
    ASSERT_LT(scrolledTo, scroll->verticalScrollBar()->maximum()) << "the page can go on down";
    wheelDownOver(family);
    EXPECT_EQ(family->currentIndex(), -1) << "the wheel chose a font";
    EXPECT_NE(scroll->verticalScrollBar()->value(), scrolledTo) << "the wheel did not scroll the page";

    QSlider* size = section->fontSizeSlider();
    size->setFocus();
    ASSERT_TRUE(waitFor([&] { return size->hasFocus(); }));
    wheelDownOver(size);
    EXPECT_EQ(size->value(), 16);
    // The Up key moves the slider one step, 16 to 17, which shows that the guard holds back the
    // wheel and leaves the keyboard alone.
    QTest::keyClick(size, Qt::Key_Up);
    EXPECT_EQ(size->value(), 17) << "keys still change the size";

    editor->saveButton()->click();
    ASSERT_TRUE(waitForSnackBar(QStringLiteral("Portfolio updated successfully!")));
    const PortfolioTheme stored = storedNow(portfolio.id).theme;
    // Only the size was changed on purpose, so only the size gets a value; the font stays unset
    // next to it.
    EXPECT_EQ(stored.fontFamily, std::nullopt);
    EXPECT_EQ(stored.fontSize, 17.0);
}

TEST_F(PortfolioCustomizationSectionTest, DisplaySwitchesShowTheirStateByTheKnobsPlace)
{
    auto* section = open(makePortfolio("x", "x").theme);
    const QList<QCheckBox*> switches = section->findChildren<QCheckBox*>(QStringLiteral("displaySwitch"));
    // An empty list would let the loop below pass without checking anything, so the count is
    // asserted first.
    ASSERT_EQ(switches.size(), 3);
    for (QCheckBox* toggle : switches) {
        for (const bool on : {true, false}) {
            toggle->setChecked(on);
            // The picture is taken straight after setChecked with no wait, so the knob has to be
            // drawn in its new place at once.
            const QImage image = toggle->grab().toImage();
            // Two points at half height are compared by grey value, at one fifth and four fifths
            // of the width: in an image 40 pixels wide, x is 8 and 32. The brighter one must lead
            // by more than 40 of 255 levels. Positions come from the image size, which may differ
            // from the widget's size on a dense screen.
            const int y = image.height() / 2;
            const int start = qGray(image.pixel(image.width() / 5, y));
            const int end = qGray(image.pixel(image.width() * 4 / 5, y));
            if (on)
                EXPECT_GT(end, start + 40) << "on: the knob sits at the end";
            else
                EXPECT_GT(start, end + 40) << "off: the knob sits at the start";
        }
    }
}

} // namespace
} // namespace kv::test
