/*
 * Puts a DialogOverlay on a light window, shows it and checks its pixels, its repainted areas and
 * its layout. The shadow is judged against EffectReference, which draws the same dim and panel in
 * a second window with Qt's own effect. The other tests cover repaints, a shrinking panel, and
 * content that is shorter or taller than the window. Each test fills panelLayout() before open()
 * and waits until the window is exposed before it measures, because positions are not final
 * earlier.
 */
#include "core/widgets/dialog_overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace kv::core;

namespace {

// The areas the overlay was asked to repaint.
class PaintRecorder : public QObject {
public:
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // rect() is the bounding box of the area to repaint, so two separate spots in one event
        // are recorded as one larger rectangle.
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        // The base filter returns false, so the overlay still receives the event and paints as
        // usual.
        return QObject::eventFilter(watched, event);
    }
};

// The light colour is what makes a shadow measurable: translucent black over black would change no
// pixel.
std::unique_ptr<QWidget> lightWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(230, 235, 240));
    window->setPalette(palette);
    window->resize(900, 640);
    return window;
}

// The window dimmed as the overlay dims it, beneath a panel that carries the drop-shadow effect
// the overlay's look was first made with.
class EffectReference : public QWidget {
public:
    // Copies the panel's geometry once, so it has to be built after the overlay has been laid out;
    // later changes to the panel are not followed.
    EffectReference(QWidget* window, const DialogOverlay& overlay)
        : QWidget(window)
        , m_dimAlpha(overlay.dimAlpha())
    {
        setGeometry(window->rect());
        auto* panel = new QFrame(this);
        // A style sheet can select by object name, and such a rule would miss the copy without it.
        panel->setObjectName(overlay.panel()->objectName());
        panel->setStyleSheet(overlay.panel()->styleSheet());
        panel->setGeometry(overlay.panel()->geometry());
        auto* shadow = new QGraphicsDropShadowEffect(panel);
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 160));
        panel->setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Blended over the window's own background, so with another alpha than the overlay's,
        // pixels outside the panel would differ too.
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, m_dimAlpha));
    }

private:
    int m_dimAlpha;
};

// Takes the largest gap of the three channels, so a shift in one colour is not averaged away: (10,
// 20, 30) against (12, 20, 25) gives 5. Alpha is ignored.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(DialogOverlay, ThePanelCastsTheShadowOfADropShadowEffectAroundIt)
{
    // A short panel, a tall one, and one wider than it is tall by an odd number of pixels.
    for (const QSize content : {QSize(0, 0), QSize(300, 420), QSize(471, 187)}) {
        SCOPED_TRACE(content.height());
        auto window = lightWindow();
        auto* overlay = new DialogOverlay(window.get(), false);
        overlay->panelLayout()->addWidget(new QLabel(QStringLiteral("Uploading file 3 of 40..."), overlay->panel()));
        auto* more = new QWidget(overlay->panel());
        more->setFixedSize(content);
        overlay->panelLayout()->addWidget(more);
        window->show();
        overlay->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QImage shown = window->grab().toImage();

        auto reference = lightWindow();
        // The reference window owns this widget and is never shown; grab() renders it all the
        // same.
        new EffectReference(reference.get(), *overlay);
        const QImage expected = reference->grab().toImage();

        const QRect panel = overlay->panel()->geometry();
        // A blur radius of 32 shifted down by 8 reaches at most 40 pixels below the panel and 24
        // above it, so a margin of 60 takes in the whole shadow and some plain dim.
        const QRect around = panel.adjusted(-60, -60, 60, 60);
        int worst = 0;
        int shaded = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                // The panel's inside is skipped because the reference panel holds no labels.
                // Shrinking by one pixel keeps the panel's outermost ring in the comparison.
                if (panel.adjusted(1, 1, -1, -1).contains(x, y))
                    continue;
                worst = std::max(worst, channelDifference(shown.pixel(x, y), expected.pixel(x, y)));
                // The corner lies far from the panel and shows the plain dim, so this adds 1 for
                // each pixel that differs from it.
                shaded += shown.pixel(x, y) != shown.pixel(0, 0);
            }
        }
        EXPECT_LE(worst, 2);
        // Not only equal but there: the shadow darkens a band around the panel.
        EXPECT_GT(shaded, 2 * (panel.width() + panel.height()));
        EXPECT_LT(qGray(shown.pixel(panel.center().x(), panel.bottom() + 10)),
                  qGray(shown.pixel(panel.center().x(), 5)));
    }
}

TEST(DialogOverlay, AChangeInsideThePanelRepaintsOnlyWhatChanged)
{
    auto window = lightWindow();
    auto* overlay = new DialogOverlay(window.get(), false);
    auto* status = new QLabel(QStringLiteral("Compressing file 1 of 40..."), overlay->panel());
    // With a fixed width the new text cannot resize the label, which would lay out the panel again
    // and repaint far more than the label.
    status->setFixedWidth(300);
    overlay->panelLayout()->addWidget(status);
    overlay->panelLayout()->addWidget(new QLabel(QStringLiteral("Progress: 0 of 40 files"), overlay->panel()));
    PaintRecorder painted;
    overlay->installEventFilter(&painted);
    window->show();
    overlay->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.rects.empty(); }, 2000));

    // The paints of the first showing cover more than the label, so they are dropped before the
    // text changes.
    painted.rects.clear();
    status->setText(QStringLiteral("Uploading file 1 of 40..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.rects.empty(); }, 2000));
    // The recorded rectangles are in the overlay's coordinates, so the label's position is mapped
    // from its parent's to those.
    const QRect label(status->mapTo(overlay, QPoint(0, 0)), status->size());
    for (const QRect& rect : painted.rects)
        EXPECT_TRUE(label.contains(rect)) << "repainted " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                          << rect.height();
}

TEST(DialogOverlay, TheShadowFollowsThePanelWhenItsContentShrinks)
{
    auto window = lightWindow();
    auto* overlay = new DialogOverlay(window.get(), false);
    overlay->panelLayout()->addWidget(new QLabel(QStringLiteral("Starting upload..."), overlay->panel()));
    auto* more = new QWidget(overlay->panel());
    more->setFixedSize(200, 240);
    overlay->panelLayout()->addWidget(more);
    window->show();
    overlay->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A copy, not a reference: it marks the old area whose pixels are looked up after the panel
    // has shrunk.
    const QRect before = overlay->panel()->geometry();

    more->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->panel()->geometry() != before; }, 2000));
    const QRect panel = overlay->panel()->geometry();
    // What is on screen, not a fresh rendering: once the panel's old area shows the dim, so must
    // the shadow's old area below it.
    QImage shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = window->screen()->grabWindow(window->winId()).toImage();
            // The size is compared first because pixel() needs coordinates inside the image, and a
            // failed or scaled grab would not match the window. The point 5 pixels above the old
            // bottom edge was panel before, and shows the dim only once the smaller panel has left
            // it.
            return shown.size() == window->size()
                && shown.pixel(before.center().x(), before.bottom() - 5) == shown.pixel(5, 5);
        },
        2000));
    // The old shadow's place has to be plain dim again while the place below the new panel is not;
    // the first check alone would also pass if the shadow had simply vanished.
    EXPECT_EQ(shown.pixel(before.center().x(), before.bottom() + 10), shown.pixel(5, 5));
    EXPECT_NE(shown.pixel(panel.center().x(), panel.bottom() + 10), shown.pixel(5, 5));
}

TEST(DialogOverlay, AShortDialogStandsAsHighAsItsLinesWithNoGapsBetweenThem)
{
    auto window = lightWindow();
    window->resize(1280, 800);
    auto* overlay = new DialogOverlay(window.get(), true);
    auto* title = new QLabel(QStringLiteral("Remove it?"), overlay->panel());
    auto* sentence = new QLabel(QStringLiteral("It goes for good, and what it holds goes with it; nothing here "
                                               "brings it back afterwards."),
                                overlay->panel());
    sentence->setWordWrap(true);
    overlay->panelLayout()->addWidget(title);
    overlay->panelLayout()->addWidget(sentence);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QPushButton(QStringLiteral("Cancel")));
    overlay->panelLayout()->addLayout(row);
    window->show();
    overlay->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Delivers layout requests still in the queue, so that the positions read below are final.
    QCoreApplication::sendPostedEvents();

    // The lines follow one another at the layout's spacing, and the panel is centred.
    const int spacing = overlay->panelLayout()->spacing();
    // QRect::bottom() is y + height - 1, hence the extra 1. A title at 20 with height 16 has its
    // bottom at 35, and a sentence at 42 then leaves 42 - 35 - 1 = 6 pixels.
    EXPECT_EQ(sentence->y() - title->geometry().bottom() - 1, spacing);
    // A wrapped label's height depends on its width; equality means it is neither clipped nor
    // stretched.
    EXPECT_EQ(sentence->height(), sentence->heightForWidth(sentence->width()));
    const QRect panel = overlay->panel()->geometry();
    EXPECT_LT(panel.height(), window->height() / 3);
    // Centres are whole pixels, so an odd and an even height may differ by one.
    EXPECT_LE(std::abs(panel.center().y() - window->rect().center().y()), 1);
}

namespace {

// A form taller than the smallest window, ending in a row of buttons, in one button, or holding
// its own buttons as one piece; with the panel's height free or capped as a dialog may cap it.
struct TallDialogCase {
    const char* name;
    enum class Ending { ButtonRow, OneButton, OnePiece } ending;
    // Maximum panel height in pixels; 0 sets no cap.
    int panelCap;
};

class TallDialogInTheSmallestWindow : public ::testing::TestWithParam<TallDialogCase> {};

// outer has to be an ancestor of widget, as mapTo() requires. Rectangles of widgets with different
// parents become comparable this way.
QRect rectIn(const QWidget* widget, const QWidget* outer)
{
    return QRect(widget->mapTo(outer, QPoint(0, 0)), widget->size());
}

TEST_P(TallDialogInTheSmallestWindow, ScrollsItsContentAndKeepsTheButtonsWhole)
{
    const TallDialogCase& c = GetParam();
    auto window = lightWindow();
    window->resize(960, 640);
    auto* overlay = new DialogOverlay(window.get(), false);
    if (c.panelCap > 0)
        overlay->panel()->setMaximumHeight(c.panelCap);
    // The fields and buttons go into form. In the OnePiece case it belongs to a widget that is the
    // panel layout's single item, so that layout holds no separate closing row.
    QVBoxLayout* form = overlay->panelLayout();
    if (c.ending == TallDialogCase::Ending::OnePiece) {
        auto* piece = new QWidget(overlay->panel());
        form = new QVBoxLayout(piece);
        overlay->panelLayout()->addWidget(piece);
    }
    // Wrapped text asks for its height at the panel's width.
    auto* intro = new QLabel(QStringLiteral("Fill in every field below; each of them is needed before the form can be "
                                            "saved, and none of them can be changed afterwards."));
    intro->setWordWrap(true);
    form->addWidget(intro);
    // These pairs have to outgrow the 640-pixel window; if they did not, the check of the scroll
    // range below would fail.
    for (int i = 0; i < 14; ++i) {
        form->addWidget(new QLabel(QStringLiteral("Field %1").arg(i)));
        form->addWidget(new QLineEdit);
    }
    QList<QPushButton*> buttons{new QPushButton(QStringLiteral("Save"))};
    if (c.ending == TallDialogCase::Ending::OneButton) {
        form->addWidget(buttons[0], 0, Qt::AlignRight);
    } else {
        buttons.prepend(new QPushButton(QStringLiteral("Cancel")));
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QPushButton* button : buttons)
            row->addWidget(button);
        // The row has no parent widget until it is added here, which is also when its buttons get
        // theirs.
        form->addLayout(row);
    }
    window->show();
    overlay->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::sendPostedEvents();

    const QRect panel = rectIn(overlay->panel(), window.get());
    EXPECT_TRUE(window->rect().contains(panel)) << "the panel is " << panel.height() << " px high";
    if (c.panelCap > 0)
        EXPECT_LE(panel.height(), c.panelCap);
    EXPECT_GT(overlay->contentScroll()->verticalScrollBar()->maximum(), 0) << "the content does not scroll";
    for (QPushButton* button : buttons) {
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString() << " is squashed";
        // Buttons inside the piece scroll along with the fields, so each is brought into view
        // before its place is checked.
        if (c.ending == TallDialogCase::Ending::OnePiece)
            overlay->contentScroll()->ensureWidgetVisible(button);
        // A closing row stays in view without scrolling.
        EXPECT_TRUE(panel.contains(rectIn(button, window.get()))) << button->text().toStdString() << " is out of view";
    }
}

// The cap of 384 is below the window's 640, so in that case the cap limits the panel. The names
// become part of the test names, so they have to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Endings, TallDialogInTheSmallestWindow,
                         ::testing::Values(TallDialogCase{"ButtonRow", TallDialogCase::Ending::ButtonRow, 0},
                                           TallDialogCase{"ButtonRowInACappedPanel", TallDialogCase::Ending::ButtonRow, 384},
                                           TallDialogCase{"OneButton", TallDialogCase::Ending::OneButton, 0},
                                           TallDialogCase{"OnePiece", TallDialogCase::Ending::OnePiece, 0}),
                         [](const ::testing::TestParamInfo<TallDialogCase>& info) { return std::string(info.param.name); });

} // namespace
