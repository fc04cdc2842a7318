/*
 * Checks small application helpers: project PINs, text widths, share links, the stored user, and
 * the theme's font and palette. Most tests call a helper and compare its answer directly. The
 * stored user is different: it outlives a single call, so its test starts the shared engine first
 * and clears the value at the end. The dark theme is applied to the one QApplication of the
 * process and stays in force after its test.
 */
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"

#include "test_await.h"
#include "test_engine.h"

#include <kavisto/deployment_settings.h>

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kv::core;

TEST(AppFunctions, ProjectPinsAreSixDigitsWithoutALeadingZero)
{
    // Accepts 100000 to 999999, which leaves 900000 possible PINs.
    const QRegularExpression pin(QStringLiteral("^[1-9][0-9]{5}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString value = AppFunctions::generateProjectPIN();
        ASSERT_TRUE(pin.match(value).hasMatch()) << value.toStdString();
        seen.insert(value);
    }
    // With 2000 even draws from 900000 values about two repeats are expected (2000 * 1999 / 2 /
    // 900000 is roughly 2.2), so chance alone hardly ever brings the count down to 1900.
    EXPECT_GT(seen.size(), 1900) << "PINs must not repeat like a weak generator";
}

TEST(AppFunctions, TextWidthAddsFiftyToTheLaidOutWidth)
{
    const NormalTextStyle style = getNormalTextStyle(14);
    // Empty text has no width of its own, so just the added fifty remains and an exact comparison
    // works.
    EXPECT_EQ(AppFunctions::computeTextWidth(QString(), style), 50.0);
    const double short_ = AppFunctions::computeTextWidth(QStringLiteral("File"), style);
    const double long_ = AppFunctions::computeTextWidth(QStringLiteral("File and more words"), style);
    EXPECT_GT(short_, 50.0);
    EXPECT_GT(long_, short_);
}

TEST(AppConfig, ShareUrlJoinsBasePathAndPin)
{
    // The text is taken by pointer and length, so it needs no terminating zero.
    const QString base = QString::fromUtf8(kv::deployment::shareLinkBaseUrl.data(),
                                           qsizetype(kv::deployment::shareLinkBaseUrl.size()));
    EXPECT_EQ(AppConfig::generateShareUrl(QString()), base + "/app/albums/");
    EXPECT_EQ(AppConfig::generateShareUrl("482913"), base + "/app/albums/482913");
}

TEST(AppFunctions, StoredUserRoundTripsAndReadsAsNoneAfterClear)
{
    kv::test::TestEngine::shared();
    // Expects a store without a user, so anything run earlier in the same store must have cleared
    // its own.
    EXPECT_EQ(kv::test::await(AppFunctions::getStoredUser()), std::nullopt);
    const QString json = QStringLiteral(R"({"id":"u1","name":"Ana","email":"ana@example.com"})");
    kv::test::await(AppFunctions::storeUser(json));
    EXPECT_EQ(kv::test::await(AppFunctions::getStoredUser()), std::optional<QString>(json));
    kv::test::await(AppFunctions::clearStoredUser());
    EXPECT_EQ(kv::test::await(AppFunctions::getStoredUser()), std::nullopt);
}

TEST(Theme, NormalTextStyleDefaults)
{
    const NormalTextStyle style = getNormalTextStyle();
    EXPECT_EQ(style.font.family(), "Roboto");
    EXPECT_EQ(style.font.pixelSize(), 12);
    EXPECT_EQ(style.font.weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(style.lineHeight, 1.4);
    // An invalid QColor stands for no colour set: the default style leaves the choice open.
    EXPECT_FALSE(style.color.isValid());
    EXPECT_TRUE(QFile::exists(":/fonts/Roboto-Regular.ttf")) << "Roboto is bundled with the application";
    EXPECT_TRUE(AppTheme::loadBundledFonts());
}

TEST(Theme, TheDarkPaletteLeavesNothingToTheDesktop)
{
    // A light desktop can only show through roles the theme leaves unset.
    const QPalette& palette = AppTheme::darkPalette();
    // `NoRole` lies inside the enum's range but is not a role that can be painted, so the loop
    // steps over it.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                EXPECT_TRUE(palette.isBrushSet(group, QPalette::ColorRole(role))) << group << " " << role;

    AppTheme::applyDarkTheme(*qApp);
    // The widget is created after the theme is applied and sets no palette itself, so the colours
    // read here come from the application.
    QWidget widget;
    EXPECT_EQ(widget.palette().color(QPalette::Window), AppColors::pageBackground);
    EXPECT_EQ(widget.palette().color(QPalette::WindowText), AppColors::primaryText);
    EXPECT_EQ(QApplication::font().family(), "Roboto");
}
