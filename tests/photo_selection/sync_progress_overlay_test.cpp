// The busy overlay shows what each pushed data state says: the heading, the overall progress,
// the three sections of a sync run and the time remaining, at the window's text sizes.
#include "features/photo_selection/presentation/widgets/animated_bar.h"
#include "features/photo_selection/presentation/widgets/sync_progress_overlay.h"
#include "event_counter.h"
#include "test_wait.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kv::test {
namespace {

namespace ps = photo_selection;
using Overlay = ps::SyncProgressOverlay;
using Section = Overlay::Section;

class SyncProgressOverlayTest : public ::testing::Test {
protected:
    // A window of the given width whose whole body is the covered area.
    Overlay* overlayIn(int windowWidth, int windowHeight = 700)
    {
        // Replacing the window deletes the previous one with its area and overlay, so an overlay
        // pointer from an earlier call must not be used after this.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the area is as large as the window, which lets the tests set the covered
        // area's size through the window's.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* area = new QWidget(window.get());
        layout->addWidget(area);
        auto* overlay = new Overlay(area);
        window->resize(windowWidth, windowHeight);
        window->show();
        // Layout and painting depend on real sizes, so the window has to be on screen before a
        // test measures anything.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return overlay;
    }
    // Sets the two fields of a running operation and leaves the rest at their defaults, so no
    // progress text and no section shows until a test adds the values for it.
    static ps::PhotoSelectionData busy(const QString& label)
    {
        ps::PhotoSelectionData data;
        data.isLoading = true;
        data.loadingLabel = label;
        return data;
    }
    // A sync run's state with its overall progress and compression counts.
    static ps::PhotoSelectionData compressing(double progress, int compressed, int toCompress)
    {
        ps::PhotoSelectionData data = busy(QStringLiteral("Syncing Files"));
        data.progress = progress;
        data.compressedFiles = compressed;
        data.totalFilesToCompress = toCompress;
        return data;
    }
    // Finds a bar by its object name. The answer is null when there is no such child, so tests
    // that read from the bar assert the pointer first.
    static ps::AnimatedBar* bar(const Overlay* overlay, const char* name)
    {
        return overlay->findChild<ps::AnimatedBar*>(QLatin1String(name));
    }
    static int pixelSize(const Overlay* overlay, const char* name)
    {
        return overlay->findChild<QLabel*>(QLatin1String(name))->font().pixelSize();
    }

    // Owns the widget tree of the latest overlayIn call; the area and the overlay are deleted
    // through their Qt parents.
    std::unique_ptr<QWidget> window;
};

TEST_F(SyncProgressOverlayTest, AnImportShowsOnlyItsHeadingAndLaterItsProgress)
{
    Overlay* overlay = overlayIn(1200);
    ps::PhotoSelectionData data = busy(QStringLiteral("Importing"));
    overlay->showProgress(data);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->labelText(), QStringLiteral("Importing..."));
    EXPECT_EQ(overlay->currentFile(), std::nullopt);
    EXPECT_EQ(overlay->percent(), std::nullopt);
    EXPECT_EQ(overlay->timeRemaining(), std::nullopt);
    for (Section section : {Section::Compression, Section::Upload, Section::Skipped})
        EXPECT_FALSE(overlay->section(section).shown);

    // Progress alone brings in the percentage. The sections depend on their own totals and stay
    // hidden.
    data.progress = 0.25;
    overlay->showProgress(data);
    EXPECT_EQ(overlay->percent(), QStringLiteral("25%"));
    EXPECT_FALSE(overlay->section(Section::Compression).shown);
}

// The text follows the value even outside 0 to 1, while the bar's fill is clamped: 1.3 reads 130%
// with a full bar, -0.2 reads -20% with an empty one. NaN and infinity are treated like a missing
// progress, with no text and no fill.
TEST_F(SyncProgressOverlayTest, OverallPercentageAndBarFill)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> progress;
        std::optional<QString> percent;
        double fill;
    };
    const std::vector<Case> cases{
        {0.456, QStringLiteral("46%"), 0.456}, {0.0, QStringLiteral("0%"), 0.0},   {1.0, QStringLiteral("100%"), 1.0},
        {1.3, QStringLiteral("130%"), 1.0},    {-0.2, QStringLiteral("-20%"), 0.0}, {nan, std::nullopt, 0.0},
        {infinity, std::nullopt, 0.0},         {std::nullopt, std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        Overlay* overlay = overlayIn(1200);
        ps::PhotoSelectionData data = busy(QStringLiteral("Syncing Files"));
        data.progress = c.progress;
        overlay->showProgress(data);
        EXPECT_EQ(overlay->percent(), c.percent) << c.progress.value_or(-1);
        EXPECT_EQ(Overlay::percentText(c.progress), c.percent);
        EXPECT_DOUBLE_EQ(overlay->overallFill(), c.fill) << c.progress.value_or(-1);
    }
}

// A total above zero brings the compression and upload sections into view; a done count without
// its total does not, as the last row's upload shows. The skipped section has no total of its own
// and uses its count for both numbers, so 2 reads 2 / 2 with a full bar. With 3 of 2 done the text
// keeps the real numbers and only the fill stops at 1.0.
TEST_F(SyncProgressOverlayTest, SectionsOfASyncRun)
{
    struct Case {
        const char* name;
        std::optional<int> toCompress, compressed, toUpload, uploaded, skipped;
        Overlay::SectionLook compression, upload, skippedLook;
    };
    // The default look is what a section out of view must report. Its count and fill are compared
    // too, so a section that leaves may not keep its last numbers.
    const Overlay::SectionLook hidden;
    const std::vector<Case> cases{
        {"nothing compressed yet", 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         {true, QStringLiteral("0 / 10"), 0.0}, hidden, hidden},
        {"halfway", 4, 2, 4, 1, 0, {true, QStringLiteral("2 / 4"), 0.5}, {true, QStringLiteral("1 / 4"), 0.25}, hidden},
        {"skipped files", 5, 5, 5, 5, 2, {true, QStringLiteral("5 / 5"), 1.0}, {true, QStringLiteral("5 / 5"), 1.0},
         {true, QStringLiteral("2 / 2"), 1.0}},
        {"zero totals hide their sections", 0, 0, 0, 0, 3, hidden, hidden, {true, QStringLiteral("3 / 3"), 1.0}},
        {"more done than planned", 2, 3, std::nullopt, 1, std::nullopt, {true, QStringLiteral("3 / 2"), 1.0}, hidden,
         hidden},
    };
    // The fills are compared exactly, which works because 0.25, 0.5, 0.75 and 1.0 have exact
    // binary forms. Rows with a fill such as 1/3 would have to repeat the same division.
    const auto same = [](const Overlay::SectionLook& a, const Overlay::SectionLook& b) {
        return a.shown == b.shown && a.count == b.count && a.fill == b.fill;
    };
    // One overlay goes through the rows in order, so they also cover sections leaving: the upload
    // section shows 5 / 5 in the third row and must be gone in the fourth.
    Overlay* overlay = overlayIn(1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ps::PhotoSelectionData data = busy(QStringLiteral("Syncing Files"));
        data.totalFilesToCompress = c.toCompress;
        data.compressedFiles = c.compressed;
        data.totalFilesToUpload = c.toUpload;
        data.uploadedFiles = c.uploaded;
        data.skippedFiles = c.skipped;
        overlay->showProgress(data);
        EXPECT_TRUE(same(overlay->section(Section::Compression), c.compression))
            << overlay->section(Section::Compression).count.toStdString();
        EXPECT_TRUE(same(overlay->section(Section::Upload), c.upload)) << overlay->section(Section::Upload).count.toStdString();
        EXPECT_TRUE(same(overlay->section(Section::Skipped), c.skippedLook))
            << overlay->section(Section::Skipped).count.toStdString();
    }
}

TEST_F(SyncProgressOverlayTest, CurrentFileAndTimeRemainingShowWhenGiven)
{
    Overlay* overlay = overlayIn(1200);
    ps::PhotoSelectionData data = busy(QStringLiteral("Syncing Files"));
    data.currentFileBeingProcessed = QStringLiteral("IMG_0042.jpg");
    data.estimatedTimeRemaining = QStringLiteral("2m 10s remaining");
    overlay->showProgress(data);
    EXPECT_EQ(overlay->currentFile(), QStringLiteral("IMG_0042.jpg"));
    EXPECT_EQ(overlay->timeRemaining(), QStringLiteral("2m 10s remaining"));

    // Values that were shown before must disappear with the next state that lacks them.
    data.currentFileBeingProcessed.reset();
    data.estimatedTimeRemaining.reset();
    overlay->showProgress(data);
    EXPECT_EQ(overlay->currentFile(), std::nullopt);
    EXPECT_EQ(overlay->timeRemaining(), std::nullopt);
}

TEST_F(SyncProgressOverlayTest, CardWidthAndTextSizesFollowTheWindow)
{
    // Below 768 the card takes 90 percent of the window's width, rounded: 767 gives 690.3 and so
    // 690. From 768 on it is 500 wide, which makes the card narrower at 768 than at 767.
    const std::vector<std::pair<int, int>> widths{{700, 630}, {500, 450}, {767, 690}, {768, 500}, {1200, 500}};
    // In this loop `window` is a width and hides the fixture's member of the same name.
    for (const auto& [window, card] : widths)
        EXPECT_EQ(Overlay::cardWidthFor(window), card) << window;

    struct Case {
        int windowWidth;
        int card;
        bool compact;
        int heading, current, percent, time;
    };
    for (const Case& c : std::vector<Case>{{700, 630, true, 13, 12, 12, 12}, {1200, 500, false, 15, 14, 14, 14}}) {
        Overlay* overlay = overlayIn(c.windowWidth);
        ps::PhotoSelectionData data = busy(QStringLiteral("Syncing Files"));
        // Progress, file and time are all given so that each of the labels measured below has
        // something to show.
        data.progress = 0.5;
        data.currentFileBeingProcessed = QStringLiteral("a.jpg");
        data.estimatedTimeRemaining = QStringLiteral("1m");
        overlay->showProgress(data);
        EXPECT_EQ(overlay->cardWidth(), c.card) << c.windowWidth;
        EXPECT_EQ(overlay->isCompact(), c.compact);
        EXPECT_EQ(pixelSize(overlay, "syncHeading"), c.heading);
        EXPECT_EQ(pixelSize(overlay, "syncCurrentFile"), c.current);
        EXPECT_EQ(pixelSize(overlay, "syncPercent"), c.percent);
        EXPECT_EQ(pixelSize(overlay, "syncTimeRemaining"), c.time);
    }
}

TEST_F(SyncProgressOverlayTest, InAShortAreaTheWholeCardCanBeScrolledTo)
{
    // The low area is too short for the card and the high one holds all of it, so the same checks
    // run with and without a scroll range.
    for (const int areaHeight : {180, 700}) {
        SCOPED_TRACE(areaHeight);
        Overlay* overlay = overlayIn(960, areaHeight);
        ps::PhotoSelectionData data = compressing(0.5, 5, 10);
        // The upload counts add a second section, which makes the card taller than the area of
        // 180.
        data.uploadedFiles = 4;
        data.totalFilesToUpload = 10;
        data.currentFileBeingProcessed = QStringLiteral("a.jpg");
        data.estimatedTimeRemaining = QStringLiteral("1m");
        overlay->showProgress(data);
        auto* scroll = overlay->findChild<QScrollArea*>(QStringLiteral("syncProgressScroll"));
        ASSERT_NE(scroll, nullptr);
        // The scroll area is what has to fit inside the overlay; the card within it may be taller.
        EXPECT_TRUE(overlay->rect().contains(scroll->geometry())) << "the card stays inside the covered area";
        auto* card = scroll->widget();
        // The scroll position has to be set first, since the mapping below gives the last line's
        // place in the viewport as it is scrolled now. bottom() is the last row inside the
        // children's rectangle, so contains() can test it directly.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const QPoint lastLine = card->mapTo(scroll->viewport(), QPoint(0, card->childrenRect().bottom()));
        EXPECT_TRUE(scroll->viewport()->rect().contains(lastLine)) << "scrolled to its end, the card's last line shows";
        EXPECT_LE(card->width(), scroll->viewport()->width()) << "nothing is cut at the side";
        // Scrolling has to be possible in the low area and must not be in the high one.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, areaHeight == 180);
    }
}

TEST_F(SyncProgressOverlayTest, BarsGlideToTheirNewFill)
{
    Overlay* overlay = overlayIn(1200);
    overlay->showProgress(compressing(0.0, 0, 4));
    overlay->showProgress(compressing(0.8, 3, 4));
    // The targets are set at once; the drawn fill gets there over the bar's animation.
    EXPECT_DOUBLE_EQ(overlay->overallFill(), 0.8);
    // The section's fill comes from its counts, 3 / 4 = 0.75, and not from the overall progress of
    // 0.8.
    EXPECT_DOUBLE_EQ(overlay->section(Section::Compression).fill, 0.75);
    auto* overall = bar(overlay, "syncOverallBar");
    auto* compression = bar(overlay, "syncBarCompression");
    ASSERT_TRUE(overall && compression);
    EXPECT_EQ(overall->durationMs(), 400);
    EXPECT_EQ(compression->durationMs(), 300);
    // No events have been handled since the last state, so the drawn fill cannot have arrived yet.
    EXPECT_LT(overall->shown(), 0.8);
    // The exact comparison holds because a finished glide must rest on the target itself, not just
    // close to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overall->shown() == 0.8 && compression->shown() == 0.75; }, 5000));
}

// A sync moves the count every few tens of milliseconds, more often than a bar's glide lasts: the
// fill has to keep up with the count, not start its glide slowly again at each step.
TEST_F(SyncProgressOverlayTest, ABarRetargetedOftenKeepsUpWithTheCount)
{
    // The bar has no parent and is never shown. Its glide is moved by hand, so the result does not
    // depend on how fast the machine is.
    photo_selection::AnimatedBar bar(Qt::green, Qt::black, 4, 400);
    auto* glide = bar.findChild<QVariantAnimation*>();
    ASSERT_TRUE(glide);
    for (int step = 1; step <= 10; ++step) {
        bar.setTarget(step / 10.0);
        glide->setCurrentTime(40); // the next count arrives 40 ms later
    }
    // Each step gets 40 ms of a 400 ms glide. A linear glide restarted at each step would cover a
    // tenth of the remaining way each time and end near 0.41, so 0.6 demands a bar that follows
    // faster than that.
    EXPECT_GT(bar.shown(), 0.6);
    // The last target of 1.0 was set only 40 ms before, so the bar must still be on its way.
    EXPECT_LT(bar.shown(), 1.0);
}

// In a long sync each file moves a bar by less than a pixel, and a glide lasts a dozen frames:
// the frames repaint the bar only when the end of its fill moves to another pixel.
TEST_F(SyncProgressOverlayTest, ABarGlideRepaintsOnlyWhenItsFillEndsOnAnotherPixel)
{
    // This local window replaces the fixture's member here and deletes the bar as its child.
    QWidget window;
    auto* bar = new photo_selection::AnimatedBar(Qt::green, Qt::black, 4, 300, &window);
    // At 400 px wide, a fill of 0.0025 is one pixel, the unit the cases below count in.
    bar->setGeometry(0, 0, 400, 4);
    window.resize(400, 4);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pixel sums below hold only at a ratio of 1. On a denser screen a fraction of a logical
    // pixel could already reach the next device pixel.
    ASSERT_EQ(bar->devicePixelRatioF(), 1.0);
    bar->jumpTo(0.5);
    // Delivers the paints still due from showing the window and from the jump, so that the counter
    // starts from a settled bar.
    QCoreApplication::processEvents();
    auto* glide = bar->findChild<QVariantAnimation*>();
    ASSERT_TRUE(glide);
    EventCounter paints(bar, QEvent::Paint);
    // Plays a glide in frames of 16 ms, 0 to 288 for a glide of 300 ms, and then its end. Events
    // are handled after each frame, because Qt merges pending updates and several repaints would
    // otherwise count as one.
    const auto glideTo = [&](double fill) {
        bar->setTarget(fill);
        for (int ms = 0; ms <= glide->duration(); ms += 16) {
            glide->setCurrentTime(ms);
            QCoreApplication::processEvents();
        }
        glide->setCurrentTime(glide->duration());
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->shown(), fill);
    };

    glideTo(0.5 + 0.4 / 400); // 200 px to 200.4 px
    EXPECT_EQ(paints.count, 0);

    glideTo(0.6); // 200 px to 240 px
    EXPECT_GT(paints.count, 0);
    // The fill's end crosses 40 pixels at most, so more paints than that would mean frames that
    // repaint without a visible change.
    EXPECT_LE(paints.count, 40);
}

TEST_F(SyncProgressOverlayTest, TheCardFitsAgainWhenWhatItShowsChangesAndNotForCountsAlone)
{
    Overlay* overlay = overlayIn(1200);
    auto* card = overlay->findChild<QWidget*>(QStringLiteral("syncProgressCard"));
    ASSERT_NE(card, nullptr);
    // Reads the height right after the call without handling events, so the card has to be fitted
    // before showProgress returns.
    const auto show = [&](const ps::PhotoSelectionData& data) {
        overlay->showProgress(data);
        return card->height();
    };
    ps::PhotoSelectionData data = compressing(0.1, 1, 10);
    data.currentFileBeingProcessed = QStringLiteral("a.jpg");
    const int plain = show(data);

    data = compressing(0.2, 2, 10);
    data.currentFileBeingProcessed = QStringLiteral("b.jpg");
    EXPECT_EQ(show(data), plain) << "other counts and another short name";

    // The spaces give the text places to wrap, and three words of 40 letters are too long for one
    // line of a card 500 wide.
    data.currentFileBeingProcessed = QString(40, QLatin1Char('x')) + QLatin1Char(' ') + QString(40, QLatin1Char('y'))
        + QLatin1Char(' ') + QString(40, QLatin1Char('z')) + QStringLiteral(".jpg");
    EXPECT_GT(show(data), plain) << "a name that wraps";

    // The card has to shrink again as well, not only grow.
    data.currentFileBeingProcessed = QStringLiteral("b.jpg");
    EXPECT_EQ(show(data), plain);

    data.loadingLabel = QStringLiteral("Uploading first\nsecond.jpg");
    EXPECT_GT(show(data), plain) << "a heading with a line break";

    data.loadingLabel = QStringLiteral("Syncing Files");
    // A count of 0 still shows the section, because the total of 10 is what brings it in.
    data.uploadedFiles = 0;
    data.totalFilesToUpload = 10;
    const int withUpload = show(data);
    EXPECT_GT(withUpload, plain) << "a section coming into view";

    data.uploadedFiles = 3;
    EXPECT_EQ(show(data), withUpload);

    // Takes away the total but leaves the count at 3, which is not enough to keep the section.
    data.totalFilesToUpload.reset();
    EXPECT_EQ(show(data), plain) << "a section leaving";
}

TEST_F(SyncProgressOverlayTest, ChangingCountsRepaintTheCardAloneNotTheGridBelow)
{
    Overlay* overlay = overlayIn(1200);
    // A sibling of the overlay that takes the place of the photo grid. As the younger child it
    // would lie on top, so it is lowered, and it needs its own show() because the parent is
    // already visible.
    auto* grid = new QWidget(overlay->parentWidget());
    grid->setGeometry(overlay->parentWidget()->rect());
    grid->lower();
    grid->show();
    auto* card = overlay->findChild<QWidget*>(QStringLiteral("syncProgressCard"));
    auto* overall = bar(overlay, "syncOverallBar");
    auto* compression = bar(overlay, "syncBarCompression");
    ASSERT_TRUE(card && overall && compression);
    // Overall progress and the compression section get the same fill, so one returned value serves
    // for both bars. The file name and time texts keep their length from step to step, which
    // leaves the card's size no reason to change.
    const auto step = [&](int compressed) {
        ps::PhotoSelectionData data = compressing(compressed / 10.0, compressed, 10);
        data.currentFileBeingProcessed = QStringLiteral("photo_%1.jpg").arg(compressed);
        data.estimatedTimeRemaining = QStringLiteral("About %1 seconds remaining").arg(10 - compressed);
        overlay->showProgress(data);
        return compressed / 10.0;
    };
    const double first = step(1);
    // The card has its size from the first state on.
    const QSize fitted = card->size();
    // The first state brings the card into view and may paint the grid below. Both bars have to
    // come to rest and the pending paints be delivered before counting starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overall->shown() == first && compression->shown() == first; }, 5000));
    QCoreApplication::processEvents();

    EventCounter gridPaints(grid, QEvent::Paint);
    EventCounter barPaints(compression, QEvent::Paint);
    for (int compressed = 2; compressed <= 3; ++compressed) {
        const double fill = step(compressed);
        // A card that changed its size would uncover or cover part of the grid and so make it
        // repaint.
        EXPECT_EQ(card->size(), fitted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return overall->shown() == fill && compression->shown() == fill; }, 5000));
    }
    // Shows that paints did reach the screen during the steps; without this a grid count of 0
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return barPaints.count > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(gridPaints.count, 0);
}

TEST_F(SyncProgressOverlayTest, ACountMovingOnLaysNothingOutAndALongerOneShowsWhole)
{
    Overlay* overlay = overlayIn(1200);
    auto* count = overlay->findChild<QLabel*>(QStringLiteral("syncCountCompression"));
    auto* percent = overlay->findChild<QLabel*>(QStringLiteral("syncPercent"));
    auto* remaining = overlay->findChild<QLabel*>(QStringLiteral("syncTimeRemaining"));
    ASSERT_TRUE(count && percent && remaining);
    // Layout requests are posted events, so each step has to handle events for them to be
    // delivered and counted.
    const auto step = [&](int compressed, const QString& time) {
        ps::PhotoSelectionData data = compressing(compressed / 300.0, compressed, 300);
        data.currentFileBeingProcessed = QStringLiteral("photo.jpg");
        data.estimatedTimeRemaining = time;
        overlay->showProgress(data);
        QCoreApplication::processEvents();
    };
    // A label is whole when it is at least as large as its size hint, the room its current text
    // and font ask for.
    const auto showsWhole = [](const QLabel* label) {
        return label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height();
    };
    // The first state lays out the card, and that work is finished before the counter below
    // exists.
    step(11, QStringLiteral("About 20 seconds remaining"));

    EventCounter requests(qApp, QEvent::LayoutRequest);
    // From 11 to 13 of 300 the count keeps its number of digits and the percentage stays at 4%
    // (3.67, 4 and 4.33 rounded), so no label needs more room.
    step(12, QStringLiteral("About 19 seconds remaining"));
    step(13, QStringLiteral("About 18 seconds remaining"));
    EXPECT_EQ(count->text(), QStringLiteral("13 / 300"));
    EXPECT_EQ(requests.count, 0) << "numbers of the same width repaint their labels alone";

    // Now the texts do change their length: 13 / 300 becomes 150 / 300, and the percentage grows
    // to 50% and then 100%.
    step(150, QStringLiteral("About 9 seconds remaining"));
    step(300, QStringLiteral("Less than a minute remaining"));
    EXPECT_EQ(count->text(), QStringLiteral("300 / 300"));
    EXPECT_EQ(percent->text(), QStringLiteral("100%"));
    for (const QLabel* label : {count, percent, remaining})
        EXPECT_TRUE(showsWhole(label)) << label->text().toStdString();

    // Smaller type in a narrow window: the labels take the size of their text in it.
    window->resize(700, 700);
    // Delivers the resize, so that the next state is shown in the narrow window. Its texts are the
    // same as before and only the type size differs.
    QCoreApplication::processEvents();
    step(300, QStringLiteral("Less than a minute remaining"));
    ASSERT_TRUE(overlay->isCompact());
    // Equality is stricter than showsWhole: a label that kept its larger size from the wide window
    // would fail here.
    for (const QLabel* label : {count, percent, remaining})
        EXPECT_EQ(label->size(), label->sizeHint()) << label->text().toStdString();
}

TEST_F(SyncProgressOverlayTest, ABarComingIntoViewStartsAtItsOwnFillNotTheLastOne)
{
    struct Case {
        const char* what;
        // Between the full bars and the next state: the panel hides the overlay when an
        // operation ends; a state without progress or totals hides only the bars' blocks.
        bool overlayHidden;
        QString label;
        std::optional<int> toCompress;
    };
    const Case cases[] = {
        {"an un-sync after a finished sync", true, QStringLiteral("Unsyncing files"), std::nullopt},
        {"the next sync after a finished one", true, QStringLiteral("Syncing Files"), 3},
        {"the blocks returning while the overlay stays", false, QStringLiteral("Syncing Files"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Overlay* overlay = overlayIn(1200);
        auto* overall = bar(overlay, "syncOverallBar");
        auto* compression = bar(overlay, "syncBarCompression");
        // Two states in a row leave both bars full, the old fill that must not be seen when they
        // come back.
        overlay->showProgress(compressing(0.5, 2, 4));
        overlay->showProgress(compressing(1.0, 4, 4));
        ASSERT_TRUE(waitFor([&] { return overall->shown() == 1.0 && compression->shown() == 1.0; }));

        // A bar can go out of view in two ways, with the whole overlay or only with its block, and
        // must forget its old fill in both.
        if (c.overlayHidden)
            overlay->hide();
        else
            overlay->showProgress(busy(c.label));
        ps::PhotoSelectionData next = busy(c.label);
        next.progress = 0.0;
        next.totalFilesToCompress = c.toCompress;
        // A row without a compression total gets no count either, so its section stays hidden and
        // the compression bar is not checked below.
        next.compressedFiles = c.toCompress ? std::optional(0) : std::nullopt;
        overlay->showProgress(next);

        EXPECT_EQ(overlay->percent(), QStringLiteral("0%"));
        // Checked before any events are handled: the bar has to jump to 0.0 at once, as a glide
        // down from 1.0 would still be near its start.
        EXPECT_EQ(overall->shown(), 0.0);
        if (c.toCompress)
            EXPECT_EQ(compression->shown(), 0.0);
        // A bar in view still glides.
        next.progress = 0.5;
        // The bar was in view with the state before, so this change must glide again, not jump.
        overlay->showProgress(next);
        EXPECT_LT(overall->shown(), 0.5);
        EXPECT_TRUE(waitFor([&] { return overall->shown() == 0.5; }));
    }
}

} // namespace
} // namespace kv::test
