/*
 * Runs the two-step sign-up: two form pages lie next to each other on a strip, and moving the
 * strip inside a clipping area switches between them. showStep is the one place that changes
 * m_step, and it brings texts, buttons and strip position into line with it. nextStep checks the
 * first page before moving on; submitSignup checks the second and sends the values of both through
 * the RequestLock. Bloc states then drive the busy look and the failure messages. The event filter
 * repositions everything when the area's size changes.
 */
#include "features/authentication/presentation/widgets/multi_step_signup_form.h"

#include "core/bloc/bloc_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/authentication/domain/account_rules.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/widgets/auth_widgets.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kv::auth {

namespace {

// The same height serves both steps, so the buttons below do not jump when the step changes; a
// page with taller content scrolls by itself.
constexpr int kPageAreaHeight = 420;

// Style of one progress bar segment: a left-to-right gradient when the step is reached, the plain
// border colour when it is not.
QString segmentStyle(bool filled)
{
    return filled ? QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 #16A085);"
                                   " border-radius: 2px;")
                        .arg(core::AppColors::accent.name())
                  : QStringLiteral("background: %1; border-radius: 2px;").arg(core::AppColors::border.name());
}

// Wraps a finished page in a scroll area, which becomes its owner. The content should already have
// its layout, as QScrollArea expects at setWidget.
QWidget* scrollingPage(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The card's colour shows through; the window colour would paint a darker box on it.
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, because QScrollArea turns the content's automatic background fill on
    // there.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// Builds everything up front, so both pages exist for the life of the form. The order matters
// towards the end: showStep needs all widgets and the animation, and the lock's callback needs
// both buttons.
MultiStepSignupForm::MultiStepSignupForm(AuthenticationBloc& bloc, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("multiStepSignupForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* progress = new QHBoxLayout;
    progress->setSpacing(8);
    auto* firstSegment = new QWidget(this);
    m_secondSegment = new QWidget(this);
    m_secondSegment->setObjectName(QStringLiteral("secondSegment"));
    for (QWidget* segment : {firstSegment, m_secondSegment}) {
        segment->setFixedHeight(4);
        // Has Qt draw the style sheet background on a plain QWidget.
        segment->setAttribute(Qt::WA_StyledBackground);
        progress->addWidget(segment, 1);
    }
    // The first segment stays filled in both steps; the second gets its style from showStep.
    firstSegment->setStyleSheet(segmentStyle(true));
    column->addLayout(progress);

    m_stepLabel = new QLabel(this);
    m_stepLabel->setObjectName(QStringLiteral("stepLabel"));
    m_stepLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(core::AppColors::mutedText.name()));
    column->addWidget(m_stepLabel);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("stepTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    column->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    column->addWidget(m_subtitle);

    // Two pages side by side on a strip that slides inside a clipping area of fixed height.
    m_pageArea = new QWidget(this);
    m_pageArea->setFixedHeight(kPageAreaHeight);
    // The strip and its pages are placed by hand, not by a layout, so a resize of the area has to
    // be noticed here. Qt holds back a hidden widget's resize event until it is about to be shown,
    // by which time the strip, pages and animation exist.
    m_pageArea->installEventFilter(this);
    m_strip = new QWidget(m_pageArea);
    m_pages[0] = scrollingPage(buildStepOne(), m_strip);
    m_pages[1] = scrollingPage(buildStepTwo(), m_strip);
    // Animates the strip's position, which moves both pages together.
    m_slide = new QPropertyAnimation(m_strip, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    column->addWidget(m_pageArea);

    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(QStringLiteral("Previous"), this);
    m_previous->setObjectName(QStringLiteral("previousButton"));
    m_previous->setMinimumHeight(48);
    m_previous->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; }")
                                  .arg(core::AppColors::accent.name()));
    connect(m_previous, &QPushButton::clicked, this, &MultiStepSignupForm::previousStep);
    m_main = new core::BusyButton(QStringLiteral("Continue"), this);
    m_main->setObjectName(QStringLiteral("mainButton"));
    // One button serves both steps. The choice is made from m_step at the moment of the click, so
    // the connection never has to change.
    connect(m_main, &QPushButton::clicked, this, [this] { m_step == 0 ? nextStep() : submitSignup(); });
    buttons->addWidget(m_previous, 1);
    buttons->addWidget(m_main, 1);
    column->addLayout(buttons);

    // Fills in the texts, the second segment's style and the button states that were left open
    // above, without a slide.
    showStep(0, false);

    m_signUpLock = std::make_unique<core::RequestLock<AuthenticationBloc>>(
        bloc, this, [](const AuthenticationState& state) { return std::holds_alternative<SigningUp>(state); },
        [this](bool busy) {
            // Previous is disabled as well, so the step cannot be changed by button while the
            // request is running.
            m_main->setBusy(busy);
            m_main->setEnabled(!busy);
            m_previous->setEnabled(!busy);
        });
    // Reports only the two kinds of refusal. A validation error names its field first: field
    // "mobile" with message "too short" would read "mobile: too short". Other states, success
    // included, are ignored by this listener.
    core::blocListener(bloc, this, [this](const AuthenticationState& state) {
        if (const auto* failed = std::get_if<SignupFailed>(&state))
            core::showFailureSnackBar(this, failed->message);
        else if (const auto* refused = std::get_if<AuthValidationError>(&state))
            core::showValidationSnackBar(this, refused->field + QStringLiteral(": ") + refused->message);
    });
}

// Creates the fields of the first page and stores them in members, which nextStep and submitSignup
// read later. The page has no parent yet; scrollingPage hands it to its scroll area.
QWidget* MultiStepSignupForm::buildStepOne()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 8, 8);
    column->setSpacing(16);
    m_displayName = new core::LabeledField(QStringLiteral("Display Name"), QStringLiteral("Enter your display name"),
                                     QStringLiteral("avatar-default-symbolic"), core::LabeledField::Kind::Text, page);
    m_email = new core::LabeledField(QStringLiteral("Email Address"), QStringLiteral("Enter your email address"),
                               QStringLiteral("mail-unread-symbolic"), core::LabeledField::Kind::Email, page);
    m_mobile = new core::LabeledField(QStringLiteral("Mobile Number"), QStringLiteral("Enter your mobile number"),
                                QStringLiteral("phone-symbolic"), core::LabeledField::Kind::Phone, page);
    m_password = new core::LabeledField(QStringLiteral("Password"), QStringLiteral("Create a strong password"),
                                  QStringLiteral("system-lock-screen-symbolic"), core::LabeledField::Kind::Password, page);
    m_displayName->setObjectName(QStringLiteral("displayNameField"));
    m_email->setObjectName(QStringLiteral("emailField"));
    m_mobile->setObjectName(QStringLiteral("mobileField"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    for (QWidget* field : {m_displayName, m_email, m_mobile, m_password})
        column->addWidget(field);
    // Keeps the fields together at the top when the page is higher than they need.
    column->addStretch(1);
    return page;
}

// Works like buildStepOne for the second page: the two choices take their entries from the public
// lists of the class.
QWidget* MultiStepSignupForm::buildStepTwo()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 8, 8);
    column->setSpacing(16);
    m_userType = new core::LabeledChoice(QStringLiteral("Who are you?"), QStringLiteral("Select your role"),
                                   QStringLiteral("user-info-symbolic"), kUserTypes, page);
    m_studioName = new core::LabeledField(QStringLiteral("Studio/Organization Name"),
                                    QStringLiteral("Enter your studio or organization name"), QStringLiteral("user-home-symbolic"),
                                    core::LabeledField::Kind::Text, page);
    m_website = new core::LabeledField(QStringLiteral("Website URL (Optional)"), QStringLiteral("Enter your website URL"),
                                 QStringLiteral("web-browser-symbolic"), core::LabeledField::Kind::Url, page);
    m_referral = new core::LabeledChoice(QStringLiteral("How did you hear about Kavisto?"),
                                   QStringLiteral("Select how you found us"), QStringLiteral("emblem-favorite-symbolic"), kReferralSources,
                                   page);
    m_userType->setObjectName(QStringLiteral("userTypeField"));
    m_studioName->setObjectName(QStringLiteral("studioNameField"));
    m_website->setObjectName(QStringLiteral("websiteField"));
    m_referral->setObjectName(QStringLiteral("referralField"));
    // The list type is spelled out because the pointers have two different classes, from which a
    // bare braced list could not deduce a common type.
    for (QWidget* field : std::initializer_list<QWidget*>{m_userType, m_studioName, m_website, m_referral})
        column->addWidget(field);
    column->addStretch(1);
    return page;
}

// Moves to the second step only when all four checks return nothing. An empty optional means
// valid; a value holds the message to show.
void MultiStepSignupForm::nextStep()
{
    const auto displayName = rules::validateDisplayName(m_displayName->text());
    const auto email = rules::validateEmail(m_email->text());
    const auto mobile = rules::validateMobileNumber(m_mobile->text());
    const auto password = rules::validatePassword(m_password->text());
    // All results are shown before the early return, so several wrong fields are marked at once.
    // Valid fields are passed on too, with an empty result, so a corrected field does not keep its
    // old message.
    m_displayName->setError(displayName);
    m_email->setError(email);
    m_mobile->setError(mobile);
    m_password->setError(password);
    if (displayName || email || mobile || password)
        return;
    showStep(1, true);
}

// Needs no checks. The fields of both pages keep their contents, so going back and forth loses
// nothing.
void MultiStepSignupForm::previousStep()
{
    showStep(0, true);
}

// Checks the second page in the same manner as nextStep and sends one event on success. The first
// page is not checked again here; the main button gets this far only after nextStep has passed it.
void MultiStepSignupForm::submitSignup()
{
    // The method is public and can be called without the button, so disabling the button alone
    // would not stop a second call during a request.
    if (m_signUpLock->isBusy())
        return;
    // A missing role is tested on the spot, while the other three checks come from the rules
    // namespace.
    const auto userType = m_userType->choice().isEmpty()
        ? std::optional<QString>(QStringLiteral("Please select your user type"))
        : std::nullopt;
    const auto studio = rules::validateStudioName(m_studioName->text());
    const auto website = rules::validateWebsite(m_website->text());
    const auto referral = rules::validateReferralSource(m_referral->choice());
    m_userType->setError(userType);
    m_studioName->setError(studio);
    m_website->setError(website);
    m_referral->setError(referral);
    if (userType || studio || website || referral)
        return;
    // The values are matched by position. The password comes before the mobile number here,
    // although the form shows them the other way round, and a swap of two texts would still
    // compile.
    m_signUpLock->send(SignUpExtendedEvent{
        ViewContext{this},
        m_displayName->text().trimmed(),
        m_email->text().trimmed(),
        m_password->text().trimmed(),
        m_mobile->text().trimmed(),
        m_userType->choice(),
        m_studioName->text().trimmed(),
        m_website->text().trimmed(),
        m_referral->choice().trimmed(),
    });
}

// Switches to step 0 or 1. With animate set, the strip slides if the form is visible; otherwise it
// is moved at once.
void MultiStepSignupForm::showStep(int step, bool animate)
{
    // Set before the slide begins, so m_step names the destination even while the strip is still
    // moving; layoutPages relies on that.
    m_step = step;
    const bool second = step == 1;
    m_secondSegment->setStyleSheet(segmentStyle(second));
    m_stepLabel->setText(second ? QStringLiteral("Step 2 of 2") : QStringLiteral("Step 1 of 2"));
    m_title->setText(second ? QStringLiteral("Tell us about yourself") : QStringLiteral("Basic Information"));
    m_subtitle->setText(second ? QStringLiteral("Help us understand your needs better")
                               : QStringLiteral("Let's start with your basic details"));
    m_previous->setVisible(second);
    m_main->setLabel(second ? QStringLiteral("Create Account") : QStringLiteral("Continue"));

    // Step 1 with an area 500 wide gives x = -500, which brings the second page into view; step 0
    // gives 0.
    const QPoint target(-step * m_pageArea->width(), 0);
    m_slide->stop();
    if (animate && isVisible()) {
        // Starts from where the strip is now. If Previous is pressed while it passes -200, it
        // turns round there and slides to 0 without a jump.
        m_slide->setStartValue(m_strip->pos());
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_strip->move(target);
    }
}

// Sizes the strip and both pages to the area. At width 500 the strip is 1000 wide, with the pages
// at 0 and 500.
void MultiStepSignupForm::layoutPages()
{
    const int width = m_pageArea->width();
    const int height = m_pageArea->height();
    m_strip->resize(width * 2, height);
    m_pages[0]->setGeometry(0, 0, width, height);
    m_pages[1]->setGeometry(width, 0, width, height);
    // A running slide still aims at a position computed from the old width, so it is ended and the
    // strip is put straight at the place of the current step.
    m_slide->stop();
    m_strip->move(-m_step * width, 0);
}

bool MultiStepSignupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pageArea && event->type() == QEvent::Resize)
        layoutPages();
    // The resize is observed, not consumed: the base implementation returns false, so the area
    // still receives its event.
    return QWidget::eventFilter(watched, event);
}

} // namespace kv::auth
