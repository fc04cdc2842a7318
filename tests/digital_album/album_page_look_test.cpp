// How the album tab looks: the card menu's icons and red "Delete", the loading card's compact
// form and the card's first appearance.
#include "album_page_fixture.h"

#include "core/theme/app_theme.h"
#include "features/digital_album/presentation/widgets/album_card.h"
#include "features/digital_album/presentation/widgets/fade_grow_effect.h"

#include <QMenu>
#include <QPropertyAnimation>

namespace kv::test {
namespace {

using namespace kv::digital_album;

// Checks looks by drawing widgets into images and reading pixels, or by comparing widths and
// fonts. One group grabs the card menu for three album statuses, one resizes the window around the
// loading card's breakpoint, and one stops a card's first animation at chosen points and compares
// the frames.
bool isErrorRed(QRgb pixel)
{
    // A range instead of one exact colour, since text has smoothed edges. (229, 115, 115) passes
    // with red 114 above green; the grey (120, 120, 120) fails on its red.
    return qRed(pixel) > 170 && qGreen(pixel) < 150 && qBlue(pixel) < 150 && qRed(pixel) - qGreen(pixel) > 60;
}

// Pixels of the error red in the label part of an entry (right of its icon).
int redLabelPixels(QMenu* menu, QAction* action, const QImage& shot)
{
    const QRect entry = menu->actionGeometry(action);
    int red = 0;
    // bottom() and right() are the last pixels inside a QRect, hence <=. An entry 200 wide from x
    // 0 is read from 36 to 199.
    for (int y = entry.top(); y <= entry.bottom(); ++y)
        for (int x = entry.left() + 36; x <= entry.right(); ++x)
            red += isErrorRed(shot.pixel(x, y)) ? 1 : 0;
    return red;
}

class AlbumMenuLookTest : public AlbumPageTest, public ::testing::WithParamInterface<AlbumStatus> {};

TEST_P(AlbumMenuLookTest, EveryEntryHasItsIconAndOnlyDeleteIsRed)
{
    const QString id = createAlbum().id;
    // Written before showPage, so the first load already carries the status under test.
    await(store.updateAlbum(stored(id).copyWith({.pdfUrl = QStringLiteral("http://127.0.0.1:1/a.pdf"), .status = GetParam()})));
    showPage();
    ASSERT_TRUE(waitForAlbums(1));
    QMenu* menu = page->cardFor(id)->makeMenu();
    // The menu is never popped up, so it gets its size here, before its picture and entry
    // rectangles are taken.
    menu->adjustSize();
    const QImage shot = menu->grab().toImage();
    ASSERT_EQ(menu->actions().size(), page->cardFor(id)->menuEntries().size());
    for (QAction* action : menu->actions()) {
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->icon().isNull());
        // More than 10 pixels, so that a stray one cannot pass for a red label.
        if (action->text() == QLatin1String("Delete"))
            EXPECT_GT(redLabelPixels(menu, action, shot), 10);
        else
            EXPECT_EQ(redLabelPixels(menu, action, shot), 0);
    }
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Delete"));
    delete menu;
}

INSTANTIATE_TEST_SUITE_P(Statuses, AlbumMenuLookTest,
                         ::testing::Values(AlbumStatus::draft, AlbumStatus::ready, AlbumStatus::shared),
                         [](const ::testing::TestParamInfo<AlbumStatus>& info) {
                             // gtest allows only letters, digits and underscores in these names.
                             return albumStatusName(info.param).toStdString();
                         });

// What the loading card must measure at one window width: the ring's width and the two font sizes.
struct LoadingForm {
    int windowWidth;
    int ring;
    double title;
    double line;
};

class AlbumLoadingLookTest : public AlbumPageTest, public ::testing::WithParamInterface<LoadingForm> {};

TEST_P(AlbumLoadingLookTest, TheLoadingCardIsCompactBelow768)
{
    const LoadingForm& form = GetParam();
    // Shown wide first: the form follows the window when it narrows.
    showPage(1440);
    window->resize(form.windowWidth, 900);
    ASSERT_TRUE(waitFor([&] { return window->width() == form.windowWidth; }));
    // A resize leaves layout requests in the queue; they are delivered here so the ring has its
    // new width when it is read.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("loadingRing"))->width(), form.ring);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("loadingText"))->font(),
              core::getNormalTextStyle(form.title, QFont::DemiBold).font);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("loadingWait"))->font(), core::getNormalTextStyle(form.line).font);
}

// 767 and 768 lie on either side of the breakpoint; 1440 is the width the test starts from.
INSTANTIATE_TEST_SUITE_P(Widths, AlbumLoadingLookTest,
                         ::testing::Values(LoadingForm{767, 28, 13, 11}, LoadingForm{768, 36, 15, 12},
                                           LoadingForm{1440, 36, 15, 12}),
                         [](const ::testing::TestParamInfo<LoadingForm>& info) {
                             return std::to_string(info.param.windowWidth) + "px";
                         });

TEST_F(AlbumPageTest, ACardFadesInGrowingFromEightyPercent)
{
    QWidget stage;
    // On a plain black ground, a pixel that differs from the corner belongs to the card.
    stage.setAutoFillBackground(true);
    QPalette palette = stage.palette();
    palette.setColor(QPalette::Window, Qt::black);
    stage.setPalette(palette);
    stage.resize(600, 400);
    auto* card = new AlbumCard(&stage);
    card->setAlbum(createAlbum(), false, false, core::DateTime::now());
    card->setGeometry(50, 50, 500, 300);
    stage.show();
    auto* effect = qobject_cast<FadeGrowEffect*>(card->graphicsEffect());
    ASSERT_TRUE(effect);
    auto* animation = card->findChild<QPropertyAnimation*>();
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->targetObject(), effect);
    EXPECT_EQ(animation->propertyName(), QByteArray("progress"));
    EXPECT_EQ(animation->duration(), 300);
    // Held still, so the timer cannot change the progress between setting it and taking the
    // picture.
    animation->pause();

    // Grabs the stage and not the card, so the card is blended over the black ground.
    const auto frameAt = [&](double progress) {
        effect->setProgress(progress);
        return stage.grab().toImage();
    };
    const QImage none = frameAt(0);
    const QImage half = frameAt(0.5);
    const QImage whole = frameAt(1);
    const QRect cell = card->geometry();
    // The card's edge band: drawn in full, outside a card at 0.9 of its size.
    const QPoint edge(cell.left() + 6, cell.center().y());
    EXPECT_EQ(none.pixel(cell.center()), none.pixel(5, 5)) << "nothing shows at the start";
    EXPECT_NE(whole.pixel(edge), none.pixel(edge));
    EXPECT_EQ(half.pixel(edge), none.pixel(edge)) << "the card is not drawn smaller half way";
    EXPECT_NE(half.pixel(cell.center()), none.pixel(cell.center()));
    EXPECT_NE(half.pixel(cell.center()), whole.pixel(cell.center())) << "the card is not half transparent half way";

    // At its end the card is drawn plainly again.
    animation->setCurrentTime(300);
    // Reaching the full 300 ms ends the animation and removes the effect; the effect pointer must
    // not be used after this.
    EXPECT_EQ(card->graphicsEffect(), nullptr);
}

} // namespace
} // namespace kv::test
