/*
 * Shows toasts and snack bars over plain windows and reads order, place, size and colour back from
 * the widget tree by object name. showToast takes no window, so each toast test first makes its
 * own overlay the current one, while showSnackBar is given a widget and puts the bar on that
 * widget's window. Widgets that were closed or replaced go by deferred delete, which is flushed
 * before what remains is checked.
 */
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/toast.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv::core;

TEST(Toast, ToastsStackAtTheTopRightAndCloseByTheirButton)
{
    QWidget window;
    window.resize(900, 600);
    auto* overlay = new ToastOverlay(&window);
    ToastOverlay::setCurrent(overlay);
    window.show();

    showToast("You are offline. Some features may not work.");
    showToast("Back online.");
    EXPECT_EQ(overlay->messages(), (QStringList{"You are offline. Some features may not work.", "Back online."}));
    EXPECT_TRUE(overlay->isVisible());
    // QRect::right() is left + width - 1, hence the extra 1: in a window 900 wide with a margin of
    // 16 the last column is 883.
    EXPECT_EQ(overlay->geometry().right(), window.width() - 16 - 1);
    EXPECT_EQ(overlay->geometry().top(), 16);

    auto buttons = overlay->findChildren<QToolButton*>("toastClose");
    ASSERT_EQ(buttons.size(), 2);
    // Children are found in the order they were added, so the first button belongs to the offline
    // toast and "Back online." remains.
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overlay->messages(), QStringList{"Back online."});
}

TEST(Toast, TwoToastsAtOnceAreEachShownWholeOneBelowTheOther)
{
    QWidget window;
    window.resize(1280, 800);
    auto* overlay = new ToastOverlay(&window);
    ToastOverlay::setCurrent(overlay);
    window.show();

    showToast("Server error. Please try again later.");
    QCoreApplication::processEvents();
    // The second arrives while the first is on screen.
    showToast("Login failed: Incorrect password");
    QCoreApplication::processEvents();

    const auto toasts = overlay->findChildren<QFrame*>("toast");
    ASSERT_EQ(toasts.size(), 2);
    for (QFrame* toast : toasts) {
        auto* text = toast->findChild<QLabel*>("toastMessage");
        SCOPED_TRACE(text->text().toStdString());
        EXPECT_TRUE(toast->isVisible());
        // A size below the hint would mean that the text or frame is cut off.
        EXPECT_GE(toast->height(), toast->sizeHint().height());
        EXPECT_GE(text->width(), text->sizeHint().width());
        EXPECT_GE(text->height(), text->sizeHint().height());
        // Mapped into the overlay's coordinates, so the check holds however deep the toast is
        // nested.
        EXPECT_TRUE(overlay->rect().contains(QRect(toast->mapTo(overlay, QPoint(0, 0)), toast->size())));
    }
    EXPECT_FALSE(toasts[0]->geometry().intersects(toasts[1]->geometry()));
}

TEST(SnackBar, EachKindHasItsColour)
{
    struct Case {
        SnackBarKind kind;
        QColor colour;
    };
    const Case cases[] = {
        {SnackBarKind::Failure, AppColors::error},
        {SnackBarKind::Success, AppColors::success},
        {SnackBarKind::Validation, AppColors::warning},
        {SnackBarKind::Accent, AppColors::accent},
    };
    QWidget window;
    window.resize(800, 600);
    auto* button = new QWidget(&window);
    // All four bars go to the same window, so each after the first also tests replacement.
    for (const Case& c : cases) {
        showSnackBar(button, "Project created", c.kind);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Direct children only: the bar must sit on the window itself, not inside the button it
        // was asked for.
        const auto bars = window.findChildren<QWidget*>("snackBar", Qt::FindDirectChildrenOnly);
        ASSERT_EQ(bars.size(), 1) << "a new bar replaces the one on screen";
        // QColor::name() gives lower-case #rrggbb and the search minds case, so the style sheet
        // must spell the colour that way.
        EXPECT_TRUE(bars.first()->styleSheet().contains(c.colour.name()));
        EXPECT_EQ(bars.first()->findChild<QLabel*>("snackBarMessage")->text(), "Project created");
        EXPECT_GT(bars.first()->y(), window.height() / 2);
    }
}
