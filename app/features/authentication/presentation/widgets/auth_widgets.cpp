/*
 * Builds the widget trees that the authentication pages are put together from. Each builder
 * parents its result to a widget supplied by the caller, so Qt's parent-child ownership frees it
 * and the returned pointer is not owning. buildAuthPageBody comes last, since it takes over a
 * finished panel and card. Clicks leave through std::function callbacks, and the privacy line
 * starts a coroutine that opens the policy.
 */
#include "features/authentication/presentation/widgets/auth_widgets.h"

#include "core/logging/log_categories.h"
#include "core/platform/url_launcher.h"
#include "core/theme/app_theme.h"
#include "core/widgets/normal_text.h"

#include <kavisto/deployment_settings.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace kv::auth {

namespace {

using core::AppColors::accent;
using core::AppColors::error;
using core::AppColors::mutedText;
using core::AppColors::panel;
using core::AppColors::primaryText;
using core::AppColors::secondaryText;

// Opens the privacy policy; a failure is only logged.
QCoro::Task<void> openPrivacyPolicy()
{
    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    const QString url = QString::fromUtf8(kv::deployment::privacyPolicyUrl.data(),
                                          qsizetype(kv::deployment::privacyPolicyUrl.size()));
    try {
        auto launching = app::UrlLauncher::launch(url);
        const bool opened = co_await launching;
        if (!opened)
            qCWarning(lcAuth).noquote() << QStringLiteral("failed to open privacy policy : the desktop did not take ") + url;
    } catch (const std::exception& e) {
        // The click handler drops the returned task, so an exception that left the coroutine would
        // reach no caller; it ends here as a log line.
        qCWarning(lcAuth).noquote() << QStringLiteral("failed to open privacy policy : ") + QString::fromUtf8(e.what());
    }
}

// A label that runs a callback on a left-button release. The callback must not be empty, because
// calling an empty std::function throws.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, std::function<void()> onClick, QWidget* parent)
        : QLabel(text, parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onClick();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// Stacks tile, name, tagline and one row per feature in a column. An empty feature list leaves
// just the heading part. The parent may be temporary: buildAuthPageBody later moves the panel into
// its own body.
QWidget* buildProductPanel(const QString& taglineFirst, const QString& taglineSecond,
                           const std::vector<FeatureRow>& features, QWidget* parent)
{
    auto* panelWidget = new QWidget(parent);
    auto* column = new QVBoxLayout(panelWidget);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);

    auto* tile = new QLabel(panelWidget);
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(core::themedIcon(QStringLiteral("camera-photo-symbolic"), Qt::white, 40).pixmap(40, 40));
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 #16A085);"
                                       " border-radius: 20px;")
                            .arg(accent.name()));
    column->addWidget(tile);

    auto* name = new core::NormalText(QStringLiteral("Kavisto"), 40, QFont::Bold, panelWidget);
    column->addWidget(name);
    // Both tagline parts share one text widget, broken by a newline, so they have the same font
    // and colour.
    auto* tagline = new core::NormalText(taglineFirst + QLatin1Char('\n') + taglineSecond, 20, QFont::Normal, panelWidget);
    tagline->setColor(secondaryText);
    column->addWidget(tagline);
    column->addSpacing(24);

    for (const FeatureRow& feature : features) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* icon = new QLabel(panelWidget);
        icon->setFixedSize(48, 48);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(core::themedIcon(feature.icon, accent, 24).pixmap(24, 24));
        // In this namespace `panel` is the colour from AppColors, not a widget.
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(panel.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(new core::NormalText(feature.title, 16, QFont::DemiBold, panelWidget));
        auto* line = new core::NormalText(feature.line, 14, QFont::Normal, panelWidget);
        line->setColor(mutedText);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    // Takes up the spare height, so the rows stay at the top when the card beside them is taller.
    column->addStretch(1);
    return panelWidget;
}

// Nests page, scroll area, content, body and finally the two halves. The page must have no layout
// before the call, as its outer layout is created here.
QWidget* buildAuthPageBody(QWidget* productPanel, QWidget* card, QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // Lets the content follow the width of the viewport; scrolling starts once the content's
    // minimum size no longer fits.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 24, 24, 24);
    auto* body = new QWidget(content);
    body->setMaximumWidth(1200);
    auto* halves = new QHBoxLayout(body);
    halves->setSpacing(48);
    productPanel->setParent(body);
    card->setParent(body);
    card->setObjectName(QStringLiteral("authCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the rule to the card itself. A bare background rule would be inherited
    // by the labels and fields inside it.
    card->setStyleSheet(QStringLiteral("QWidget#authCard { background: %1; border-radius: 16px; }").arg(panel.name()));
    halves->addWidget(productPanel, 1);
    halves->addWidget(card, 1);
    // The body has the only non-zero stretch, so it grows first, up to its 1200 limit, and the two
    // side stretches share the rest. With content 1600 wide, the margins leave 1552, the body
    // takes 1200 and 352 is split between the sides.
    centring->addStretch(0);
    centring->addWidget(body, 1);
    centring->addStretch(0);
    scroll->setWidget(content);
    return content;
}

QWidget* buildPrivacyLine(const QString& text, QWidget* parent)
{
    // The coroutine starts running at the call and continues on the event loop after the returned
    // task is discarded.
    auto* label = new ClickableLabel(text, [] { openPrivacyPolicy(); }, parent);
    label->setObjectName(QStringLiteral("privacyLine"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(mutedText.name()));
    return label;
}

// Centres prompt and link as one group between two equal stretches. onClick must hold a callable,
// as it is invoked without a test.
QWidget* buildSwitchLine(const QString& prompt, const QString& link, std::function<void()> onClick, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    // No layout gap separates the two texts, so a caller puts the blank at the end of the prompt,
    // as SignupPage does.
    row->setSpacing(0);
    row->addStretch(1);
    auto* text = new QLabel(prompt, line);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText.name()));
    row->addWidget(text);
    auto* button = new QPushButton(link, line);
    button->setObjectName(QStringLiteral("switchLink"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 0; }")
                              .arg(accent.name()));
    // The callback is moved into the connection, and `line` as context object ends the connection
    // when the line is destroyed.
    QObject::connect(button, &QPushButton::clicked, line, [onClick = std::move(onClick)] { onClick(); });
    row->addWidget(button);
    row->addStretch(1);
    return line;
}

} // namespace kv::auth
