#include "core/widgets/dialog_overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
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
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return QObject::eventFilter(watched, event);
    }
};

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
    EffectReference(QWidget* window, const DialogOverlay& overlay)
        : QWidget(window)
        , m_dimAlpha(overlay.dimAlpha())
    {
        setGeometry(window->rect());
        auto* panel = new QFrame(this);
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
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, m_dimAlpha));
    }

private:
    int m_dimAlpha;
};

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
        new EffectReference(reference.get(), *overlay);
        const QImage expected = reference->grab().toImage();

        const QRect panel = overlay->panel()->geometry();
        const QRect around = panel.adjusted(-60, -60, 60, 60);
        int worst = 0;
        int shaded = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                if (panel.adjusted(1, 1, -1, -1).contains(x, y))
                    continue;
                worst = std::max(worst, channelDifference(shown.pixel(x, y), expected.pixel(x, y)));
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
    status->setFixedWidth(300);
    overlay->panelLayout()->addWidget(status);
    overlay->panelLayout()->addWidget(new QLabel(QStringLiteral("Progress: 0 of 40 files"), overlay->panel()));
    PaintRecorder painted;
    overlay->installEventFilter(&painted);
    window->show();
    overlay->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.rects.empty(); }, 2000));

    painted.rects.clear();
    status->setText(QStringLiteral("Uploading file 1 of 40..."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.rects.empty(); }, 2000));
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
            return shown.size() == window->size()
                && shown.pixel(before.center().x(), before.bottom() - 5) == shown.pixel(5, 5);
        },
        2000));
    EXPECT_EQ(shown.pixel(before.center().x(), before.bottom() + 10), shown.pixel(5, 5));
    EXPECT_NE(shown.pixel(panel.center().x(), panel.bottom() + 10), shown.pixel(5, 5));
}
