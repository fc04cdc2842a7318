// The wheel over a drop-down, slider, spin box or date field of a scrolled form scrolls the form
// and never changes the control, focused or not; keys and an open drop-down list still work.
#include "core/widgets/scroll_wheel_guard.h"
#include "test_wait.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kv::test {
namespace {

// One kind of control under test. The value is read as an int so that the same test body can
// compare any of them before and after an event.
struct ControlCase {
    const char* name;
    // Gives a control without a parent; the layout it is then added to hands it to a window, which
    // deletes it.
    std::function<QWidget*()> make;
    // Casts without a check, so it must be paired with the maker of the same row.
    std::function<int(QWidget*)> value;
};

const ControlCase kControls[] = {
    {"combo",
     [] {
         auto* combo = new QComboBox;
         combo->addItems({"Inter", "Roboto", "Open Sans", "Lato", "Poppins"});
         // The combo, slider and spin box start away from both ends of their range (index 2 of 0
         // to 4, 16 in 12 to 24, 50 in 0 to 100), so a step in either direction would show.
         combo->setCurrentIndex(2);
         return combo;
     },
     [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
    {"slider",
     [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(12, 24);
         slider->setValue(16);
         return slider;
     },
     [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
    {"spin box",
     [] {
         auto* spin = new QSpinBox;
         spin->setRange(0, 100);
         spin->setValue(50);
         return spin;
     },
     [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
    {"date",
     [] {
         auto* date = new QDateEdit(QDate(2024, 3, 5));
         return date;
     },
     [](QWidget* w) { return int(static_cast<QDateEdit*>(w)->date().toJulianDay()); }},
};

// A window holding a form taller than its scroll area, the control at its top.
struct ScrolledForm {
    // The 2000 pixels of spacing in a window 300 high give the scroll bar a range to move in. It
    // starts at 0, so a value above 0 later means that the form scrolled.
    explicit ScrolledForm(QWidget* control)
    {
        window.resize(400, 300);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        column->addWidget(control);
        column->addSpacing(2000);
        scroll->setWidget(form);
        (new QVBoxLayout(&window))->addWidget(scroll);
        area = scroll;
        window.show();
        // A widget has keyboard focus only in the active window, which the focused case depends
        // on.
        QApplication::setActiveWindow(&window);
    }
    // Owns the area, the form and the control as descendants; none of them may be used once this
    // struct is gone.
    QWidget window;
    QScrollArea* area = nullptr;
};

// Sends one notch of the wheel, 120 units, turned towards the user. It is delivered before the
// call returns, so results can be read at once, and QApplication passes an ignored wheel event on
// to the parent, which is how it can reach the scroll area.
void wheelDownOver(QWidget* control)
{
    const QPointF centre = QRectF(control->rect()).center();
    QWheelEvent wheel(centre, control->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

class ScrollWheelGuardTest : public ::testing::TestWithParam<ControlCase> {
protected:
    static void SetUpTestSuite() { core::ScrollWheelGuard::install(*qApp); }
};

TEST_P(ScrollWheelGuardTest, AnUnfocusedControlKeepsItsValueAndTheFormScrolls)
{
    QWidget* control = GetParam().make();
    ScrolledForm form(control);
    const int before = GetParam().value(control);
    // Checked because a control that took the focus when the window was shown would turn this into
    // the focused case.
    ASSERT_FALSE(control->hasFocus());
    wheelDownOver(control);
    EXPECT_EQ(GetParam().value(control), before);
    EXPECT_GT(form.area->verticalScrollBar()->value(), 0);
    EXPECT_NE(control->focusPolicy(), Qt::WheelFocus) << "a wheel must not focus it and then change it";
}

TEST_P(ScrollWheelGuardTest, AFocusedControlKeepsItsValueAndTheFormScrollsYetKeysChangeIt)
{
    QWidget* control = GetParam().make();
    ScrolledForm form(control);
    const int before = GetParam().value(control);
    control->setFocus();
    // Focus may arrive only once the window has become active, so it is waited for, not assumed.
    ASSERT_TRUE(waitFor([&] { return control->hasFocus(); }));
    wheelDownOver(control);
    EXPECT_EQ(GetParam().value(control), before) << "the wheel changed a focused control";
    EXPECT_GT(form.area->verticalScrollBar()->value(), 0) << "the wheel did not scroll the form";

    // A step by key must still work: the spin box, for one, goes from 50 to 51.
    QTest::keyClick(control, Qt::Key_Up);
    EXPECT_NE(GetParam().value(control), before) << "keys no longer change the control";
}

// The counterpart of the two tests above: with no scroll area around it, the same wheel event does
// change each control. This also shows that the event is one the controls react to, so an
// unchanged value above is the guard's doing.
TEST_P(ScrollWheelGuardTest, OutsideAScrolledFormTheControlTakesTheWheel)
{
    QWidget window;
    QWidget* control = GetParam().make();
    (new QVBoxLayout(&window))->addWidget(control);
    window.show();
    const int before = GetParam().value(control);
    wheelDownOver(control);
    EXPECT_NE(GetParam().value(control), before);
}

INSTANTIATE_TEST_SUITE_P(Controls, ScrollWheelGuardTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "spin
                             // box" becomes "spin_box".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// As a user would: open the list, scroll in it, close it with Escape, scroll over the control.
TEST(ScrollWheelGuard, AnOpenListTakesTheWheelAndTheControlClosedWithEscapeDoesNot)
{
    // Installed here as well, since the other suite's set-up does not run when this test is run
    // alone.
    core::ScrollWheelGuard::install(*qApp);
    auto* combo = new QComboBox;
    for (int i = 0; i < 60; ++i)
        combo->addItem(QStringLiteral("Font %1").arg(i));
    // Five rows shown out of 60 leave the list something to scroll, which is asserted below before
    // the wheel is sent.
    combo->setMaxVisibleItems(5);
    // With nothing chosen, any row picked by the wheel would show as an index other than -1.
    combo->setCurrentIndex(-1);
    ScrolledForm form(combo);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    // A scroll area gets its wheel events through its viewport, so that is where a real one would
    // land.
    wheelDownOver(list->viewport());
    EXPECT_GT(list->verticalScrollBar()->value(), 0) << "the open list did not scroll";
    EXPECT_EQ(form.area->verticalScrollBar()->value(), 0);

    QTest::keyClick(list, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !list->isVisible(); }));
    // Closing the list leaves the focus on the combo box, so the wheel below meets a focused
    // control.
    ASSERT_TRUE(combo->hasFocus());
    wheelDownOver(combo);
    EXPECT_EQ(combo->currentIndex(), -1) << "the wheel chose a font";
    EXPECT_GT(form.area->verticalScrollBar()->value(), 0);

    // Choosing from the list still changes the value.
    combo->showPopup();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    // Moving to row 3 only highlights it; Return is what makes it the combo box's value.
    list->setCurrentIndex(combo->model()->index(3, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !list->isVisible(); }));
    EXPECT_EQ(combo->currentIndex(), 3);
}

// QScrollBar and QSlider share the base class QAbstractSlider, so a guard that matched on the base
// would also stop the form's own bar.
TEST(ScrollWheelGuard, AScrollBarStillScrolls)
{
    ScrolledForm form(new QWidget);
    QScrollBar* bar = form.area->verticalScrollBar();
    wheelDownOver(bar);
    EXPECT_GT(bar->value(), 0);
}

} // namespace
} // namespace kv::test
