/*
 * Drives the performance settings page as a user would, with clicks, slider steps, wheel and key
 * events, and checks what it shows, what it holds as unsaved edits and what ends up stored.
 * PageTest opens a page over the fixture's store and finds its widgets by object name. A choice
 * changes the edited settings and the shown numbers; a click on a save button then hands them to
 * the service, which the tests read back. Loading, saving and Auto's numbers arrive
 * asynchronously, so the tests wait for a visible sign of completion before they check.
 */
#include "features/settings/presentation/pages/performance_settings_page.h"
#include "features/settings/presentation/widgets/performance_mode_card.h"
#include "features/settings/presentation/widgets/setting_slider_row.h"
#include "features/settings/presentation/widgets/setting_switch_row.h"
#include "core/widgets/scroll_wheel_guard.h"
#include "settings_fixture.h"
#include "test_gate.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QApplication>
#include <QImage>

#include <memory>

namespace kv::settings_test {
namespace {

using settings::PerformanceModeCard;
using settings::PerformanceSettingsPage;
using settings::SettingSliderRow;
using settings::SettingSwitchRow;

// The order here is the order of the numbers in each vector compared with shownNumbers(), so
// moving a key means moving its value in those vectors. The keys are also the object names of the
// slider rows.
const QString kSliderKeys[] = {
    "maxConcurrentCompressions", "maxConcurrentUploads", "maxConcurrentFileProcessing",
    "maxImageWidth", "imageCompressionQuality", "maxImageMemoryThresholdMB",
    "operationDelayMs", "uiUpdateFrequencyMs", "timeoutMultiplier", "batchSize",
};

class PageTest : public SettingsTest {
protected:
    // Returns once loading has ended, so that later clicks act on loaded values. A timeout is
    // reported with EXPECT_TRUE because GoogleTest's ASSERT macros need a function that returns
    // void.
    std::unique_ptr<PerformanceSettingsPage> openPage()
    {
        auto page = std::make_unique<PerformanceSettingsPage>();
        page->resize(600, 900);
        page->show();
        EXPECT_TRUE(waitFor([&] { return !page->isLoading(); }));
        return page;
    }

    static SettingSliderRow* slider(PerformanceSettingsPage& page, const QString& key)
    {
        auto* row = page.findChild<SettingSliderRow*>(key);
        EXPECT_NE(row, nullptr) << key.toStdString();
        return row;
    }
    static std::vector<double> shownNumbers(PerformanceSettingsPage& page)
    {
        std::vector<double> values;
        for (const auto& key : kSliderKeys)
            values.push_back(slider(page, key)->shownValue());
        return values;
    }
    static bool switchOn(PerformanceSettingsPage& page, const QString& key)
    {
        return page.findChild<SettingSwitchRow*>(key)->toggle()->isChecked();
    }
    static QPushButton* button(PerformanceSettingsPage& page, const QString& name)
    {
        return page.findChild<QPushButton*>(name);
    }
    // Clicks the card by its object name, such as "modeCard_custom" for Custom. The ASSERT leaves
    // this helper alone; the calling test carries on after it.
    static void choose(PerformanceSettingsPage& page, PerformanceMode mode)
    {
        auto* card = page.findChild<PerformanceModeCard*>(QStringLiteral("modeCard_") + core::performanceModeName(mode));
        ASSERT_NE(card, nullptr);
        QTest::mouseClick(card, Qt::LeftButton);
    }
    static bool selected(PerformanceSettingsPage& page, PerformanceMode mode)
    {
        return page.findChild<PerformanceModeCard*>(QStringLiteral("modeCard_") + core::performanceModeName(mode))
            ->isSelected();
    }
};

TEST_F(PageTest, FirstOpeningShowsTheStoredDefaultsWithNothingToSave)
{
    const auto page = openPage();
    EXPECT_EQ(page->currentMode(), PerformanceMode::Auto);
    EXPECT_TRUE(selected(*page, PerformanceMode::Auto));
    EXPECT_FALSE(selected(*page, PerformanceMode::High));
    // With nothing stored these are fallbacks for display. They equal the Medium row except for
    // the batch size, 20 instead of 15.
    EXPECT_EQ(shownNumbers(*page), (std::vector<double>{1, 2, 4, 1080, 75, 50, 500, 500, 2.0, 20}));
    EXPECT_TRUE(switchOn(*page, "enableMemoryOptimization"));
    EXPECT_TRUE(switchOn(*page, "enableThrottling"));
    EXPECT_FALSE(button(*page, "saveChangesButton")->isEnabled());
    EXPECT_FALSE(button(*page, "titleSaveButton")->isVisible());
    EXPECT_TRUE(page->findChild<QToolButton*>("refreshAutoButton")->isVisible());
    EXPECT_TRUE(button(*page, "testSettingsButton")->isEnabled());
    EXPECT_TRUE(button(*page, "resetButton")->isEnabled());
}

TEST_F(PageTest, ChoosingHighShowsTheHighRow)
{
    const auto page = openPage();
    choose(*page, PerformanceMode::High);
    EXPECT_TRUE(selected(*page, PerformanceMode::High));
    EXPECT_FALSE(selected(*page, PerformanceMode::Auto));
    EXPECT_EQ(shownNumbers(*page), (std::vector<double>{3, 6, 8, 1980, 85, 100, 100, 250, 1.0, 30}));
    // The badge has no decimals: 1.0 reads "1", and 2.25 in a later test reads "2".
    EXPECT_EQ(slider(*page, "timeoutMultiplier")->badgeText(), "1");
    EXPECT_TRUE(button(*page, "saveChangesButton")->isEnabled());
    EXPECT_TRUE(button(*page, "titleSaveButton")->isVisible());
    EXPECT_FALSE(page->findChild<QToolButton*>("refreshAutoButton")->isVisible());
    EXPECT_EQ(page->editedSettings()->performanceMode, PerformanceMode::High);
}

TEST_F(PageTest, ChoosingTheSelectedCardEnablesSaving)
{
    const auto page = openPage();
    choose(*page, PerformanceMode::Auto);
    // Auto's numbers depend on the CPU count and come later than the click. The upload number is
    // empty until then, as the default record holds none, so its presence marks the arrival.
    EXPECT_TRUE(waitFor([&] { return page->editedSettings()->maxConcurrentUploads.has_value(); }));
    EXPECT_TRUE(button(*page, "saveChangesButton")->isEnabled());
    EXPECT_EQ(*page->editedSettings(), preset(PerformanceMode::High));
}

TEST_F(PageTest, RefreshingAutoValuesLeavesNothingToSave)
{
    reportedCores = 1;
    const auto page = openPage();
    QTest::mouseClick(page->findChild<QToolButton*>("refreshAutoButton"), Qt::LeftButton);
    // The batch size is empty in the loaded record, so it shows when the refreshed numbers are in.
    // Unlike a click on the Auto card, a refresh fills them in without marking the page as
    // changed.
    ASSERT_TRUE(waitFor([&] { return page->editedSettings()->batchSize.has_value(); }));
    EXPECT_EQ(*page->editedSettings(), preset(PerformanceMode::Low));
    EXPECT_FALSE(page->hasChanges());
    EXPECT_FALSE(button(*page, "saveChangesButton")->isEnabled());
}

TEST_F(PageTest, OneSliderStepMovesByItsStep)
{
    // 720 is the low end of the width scale, so the first step starts exactly on a division.
    storeRecord(PerformanceSettings{}.copyWith({.maxImageWidth = 720, .timeoutMultiplier = 2.0}),
                PerformanceMode::Custom);
    const auto page = openPage();
    struct Step {
        const char* key;
        double after;
        const char* badge;
    };
    // Each value is one step above the start. The width scale of 1840 behaves as 18 divisions of
    // about 102.2, so 720 becomes 822. Quality, delay and batch size are not in the record and
    // start from the shown fallbacks 75, 500 and 20.
    const Step steps[] = {
        {"maxImageWidth", 822, "822"},
        {"timeoutMultiplier", 2.25, "2"},
        {"imageCompressionQuality", 80, "80"},
        {"operationDelayMs", 600, "600"},
        {"batchSize", 21, "21"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        // Triggers the slider's own single-step action, so neither focus nor a mouse position
        // matters.
        slider(*page, step.key)->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_DOUBLE_EQ(slider(*page, step.key)->shownValue(), step.after);
        EXPECT_EQ(slider(*page, step.key)->badgeText(), step.badge);
    }
    EXPECT_TRUE(button(*page, "saveChangesButton")->isEnabled());
    EXPECT_EQ(page->currentMode(), PerformanceMode::Custom);

    QTest::mouseClick(button(*page, "saveChangesButton"), Qt::LeftButton);
    // Saving runs on after the click. Reading the service before the changed flag falls could
    // still find the old record.
    ASSERT_TRUE(waitFor([&] { return !page->hasChanges(); }));
    const auto saved = await(service().getSettings());
    EXPECT_EQ(saved.maxImageWidth, 822);
    EXPECT_EQ(saved.timeoutMultiplier, 2.25);
    EXPECT_EQ(saved.imageCompressionQuality, 80);
    EXPECT_EQ(saved.batchSize, 21);
    EXPECT_FALSE(saved.maxConcurrentUploads) << "fallbacks are only shown, never stored";
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::Custom);
}

TEST_F(PageTest, AutoOnTwoCoresMergesTheStoredNumbersOverTheMediumRow)
{
    reportedCores = 2;
    storeRecord(PerformanceSettings{}.copyWith({.maxConcurrentUploads = 7, .batchSize = 44}), PerformanceMode::Custom);
    const auto page = openPage();
    choose(*page, PerformanceMode::Auto);
    // The stored record has no image width, so a value here means the preset has been merged in.
    // Two cores select Medium; the stored 7 and 44 then replace its 2 and 15.
    ASSERT_TRUE(waitFor([&] { return page->editedSettings()->maxImageWidth.has_value(); }));
    EXPECT_EQ(shownNumbers(*page), (std::vector<double>{1, 7, 4, 1080, 75, 50, 500, 500, 2.0, 44}));
}

TEST_F(PageTest, SwitchChangeIsKeptAndResetKeepsUnsavedFlag)
{
    const auto page = openPage();
    page->findChild<SettingSwitchRow*>("enableThrottling")->toggle()->click();
    EXPECT_FALSE(page->editedSettings()->enableThrottling);
    EXPECT_TRUE(page->hasChanges());

    QTest::mouseClick(button(*page, "resetButton"), Qt::LeftButton);
    // The switch was turned off above, so finding it on again shows that the reset has finished.
    // Save stays enabled after a reset, although the defaults are back.
    ASSERT_TRUE(waitFor([&] { return page->editedSettings()->enableThrottling; }));
    EXPECT_TRUE(button(*page, "saveChangesButton")->isEnabled());
    EXPECT_EQ(page->currentMode(), PerformanceMode::Auto);
}

TEST_F(PageTest, WheelOverASliderScrollsThePageFocusedOrNotAndKeysMoveIt)
{
    // A QSlider takes wheel events as value changes by default; the guard has to be in place
    // before the wheel is turned.
    core::ScrollWheelGuard::install(*qApp); // as the root view does
    const auto page = openPage();
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    SettingSliderRow* row = slider(*page, "maxImageWidth");
    const double before = row->shownValue();
    QSlider* handle = row->slider();
    const auto wheelDown = [handle] {
        const QPointF centre = QRectF(handle->rect()).center();
        // An angle delta of -120 is one notch of an ordinary wheel, turned down.
        QWheelEvent wheel(centre, handle->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after delivery, so the checks can follow without a wait.
        QApplication::sendEvent(handle, &wheel);
    };
    wheelDown();
    EXPECT_DOUBLE_EQ(row->shownValue(), before);
    EXPECT_FALSE(page->hasChanges());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);

    // A widget gets keyboard focus only in the active window, so the window is activated first.
    QApplication::setActiveWindow(page.get());
    handle->setFocus();
    ASSERT_TRUE(waitFor([&] { return handle->hasFocus(); }));
    // Back to the top, so that a positive position afterwards can come only from the second turn
    // of the wheel.
    scroll->verticalScrollBar()->setValue(0);
    wheelDown();
    EXPECT_DOUBLE_EQ(row->shownValue(), before) << "the wheel moved a focused slider";
    EXPECT_FALSE(page->hasChanges());
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);

    QTest::keyClick(handle, Qt::Key_Up);
    EXPECT_NE(row->shownValue(), before);
    EXPECT_TRUE(page->hasChanges());
}

TEST(SettingSwitch, TheKnobShowsOnWhichSideTheSwitchIs)
{
    SettingSwitchRow row(QStringLiteral("Memory Optimization"), QStringLiteral("Enable advanced memory management"));
    row.show();
    QCheckBox* toggle = row.toggle();
    // Samples the grey level at one fifth and four fifths of the width, halfway down: for an image
    // 50 pixels wide, columns 10 and 40.
    const auto sides = [toggle] {
        const QImage image = toggle->grab().toImage();
        const int y = image.height() / 2;
        return std::pair{qGray(image.pixel(image.width() / 5, y)), qGray(image.pixel(image.width() * 4 / 5, y))};
    };
    toggle->setChecked(true);
    const auto [onLeft, onRight] = sides();
    // The knob is the brighter side. The margin of 40 on the 0 to 255 grey scale keeps small shade
    // differences from passing as a knob.
    EXPECT_GT(onRight, onLeft + 40);
    toggle->setChecked(false);
    const auto [offLeft, offRight] = sides();
    EXPECT_GT(offLeft, offRight + 40);
}

TEST_F(PageTest, TestSettingsLeavesTheSavedValuesAsTheyWere)
{
    PerformanceSettings saved;
    saved.maxConcurrentCompressions = 2;
    storeRecord(saved, PerformanceMode::Custom);
    // The raw text is kept, so the comparison at the end also notices a record that was rewritten
    // in another form with equal values.
    const std::optional<QString> before = storedText(QStringLiteral("performance_settings"));
    {
        const auto page = openPage();
        EXPECT_DOUBLE_EQ(slider(*page, "maxConcurrentCompressions")->shownValue(), 2);
        const ConsoleCapture console;
        QTest::mouseClick(button(*page, "testSettingsButton"), Qt::LeftButton);
        // The self-test goes on after the click, and this line reports that the stored record is
        // back. The next check shows that the temporary 5 really was written; without it, a
        // self-test that did nothing would pass too.
        ASSERT_TRUE(waitFor([&] { return console.countStartingWith(QStringLiteral("  - Stored settings put back")) == 1; }));
        EXPECT_EQ(console.countStartingWith(QStringLiteral("  - After update maxConcurrentCompressions: 5")), 1);
        EXPECT_DOUBLE_EQ(slider(*page, "maxConcurrentCompressions")->shownValue(), 2);
    }
    EXPECT_EQ(storedText(QStringLiteral("performance_settings")), before);
    // A second page loads again, so its 2 comes from what was kept and not from the first page's
    // widgets.
    const auto reopened = openPage();
    EXPECT_DOUBLE_EQ(slider(*reopened, "maxConcurrentCompressions")->shownValue(), 2);
}

TEST_F(PageTest, KnobsStandWhereTheValuesLieAndStepsLandOnDivisions)
{
    const auto page = openPage();
    SettingSliderRow* width = slider(*page, "maxImageWidth");
    // Knob position as a share of the slider's range: a width of 1080 should stand at 360 / 1840,
    // about 0.196.
    const auto knobAt = [width] { return double(width->slider()->value()) / width->slider()->maximum(); };
    // 1080 and 1980 lie between divisions of the 720-2560 scale.
    EXPECT_NEAR(knobAt(), (1080.0 - 720) / 1840, 0.001);
    choose(*page, PerformanceMode::High);
    EXPECT_NEAR(knobAt(), (1980.0 - 720) / 1840, 0.001);

    // 1980 lies between the 12th division, 1947, and the 13th, 2049. A step up lands on 2049, not
    // on 1980 + 102 = 2082, and the steps down then follow the divisions to 1947 and 1844.
    width->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(width->shownValue(), 2049);
    EXPECT_NEAR(knobAt(), (2049.0 - 720) / 1840, 0.001);
    width->slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_DOUBLE_EQ(width->shownValue(), 1947);
    width->slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_DOUBLE_EQ(width->shownValue(), 1844);
    // Three slider units off the middle still snaps to the 9th of 18 divisions: 720 + 9 * 1840 /
    // 18 = 1640.
    width->slider()->setSliderPosition(width->slider()->maximum() / 2 + 3); // a drag to the middle
    EXPECT_DOUBLE_EQ(width->shownValue(), 1640);
}

// The CPU count, answered once the gate opens: Auto's numbers arrive late.
test::Gate* cpuGate = nullptr;
// The query takes no arguments, so it finds its gate through cpuGate, which must be set before the
// query can run.
QCoro::Task<int> oneCoreWhenOpened()
{
    co_await cpuGate->wait();
    co_return 1;
}

TEST_F(PageTest, ALateAutoAnswerLeavesTheModeChosenSince)
{
    const auto page = openPage();
    test::Gate gate;
    cpuGate = &gate;
    // Installed after the page has loaded, so that opening the page does not wait at the closed
    // gate.
    DeviceInfo::setCpuCoreQuery(&oneCoreWhenOpened);
    ConsoleCapture console;
    choose(*page, PerformanceMode::Auto);
    // Auto's request is still held at the gate when High is chosen. Its answer, one core, would
    // bring the Low row if the page accepted it.
    choose(*page, PerformanceMode::High);
    gate.open();
    // The log line shows that the late numbers have been worked out. The processEvents call after
    // it gives the page a chance to handle them, so the checks do not run too early.
    ASSERT_TRUE(waitFor([&] { return console.countStartingWith(QStringLiteral("🔧 Effective settings: ")) > 0; }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(selected(*page, PerformanceMode::High));
    EXPECT_EQ(*page->editedSettings(), preset(PerformanceMode::High).copyWith({.performanceMode = PerformanceMode::High}));
    EXPECT_EQ(shownNumbers(*page), (std::vector<double>{3, 6, 8, 1980, 85, 100, 100, 250, 1.0, 30}));
    QTest::mouseClick(button(*page, "saveChangesButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !page->hasChanges(); }));
    // High's 3, where the late one-core answer would have left 1.
    EXPECT_EQ(await(service().getSettings()).maxConcurrentCompressions, 3);
    EXPECT_EQ(await(service().getPerformanceMode()), PerformanceMode::High);
    cpuGate = nullptr;
}

} // namespace
} // namespace kv::settings_test
