/*
 * Builds the sign-in page and ties it to the account bloc. Input goes out through signIn, which
 * checks both fields and sends a LoginEvent through the request lock; answers come back as states,
 * which the lock turns into the button's busy look and the listener into snack bars. The card must
 * be built before the lock and the listener are set up, because it creates the button that the
 * lock's callback uses. Opening the home page after a sign-in is left to the bloc.
 */
#include "features/authentication/presentation/pages/login_page.h"

#include "core/bloc/bloc_provider.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/authentication/domain/account_rules.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/widgets/auth_widgets.h"
#include "features/authentication/presentation/widgets/forgot_password_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kv::auth {

namespace {

QWidget* orDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    auto* row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 8, 0, 8);
    // Makes a new line on each call, since one widget can take only one place in the row. Both
    // lines get stretch 1, so they share the spare width equally and the word stays in the middle.
    const auto rule = [divider] {
        auto* line = new QFrame(divider);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::border.name()));
        return line;
    };
    row->addWidget(rule(), 1);
    auto* word = new QLabel(QStringLiteral("or"), divider);
    word->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::mutedText.name()));
    row->addWidget(word);
    row->addWidget(rule(), 1);
    return divider;
}

} // namespace

LoginPage::LoginPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginPage"));
    // Only the address is kept; the page does not own the bloc, which the provider supplies.
    m_bloc = &core::BlocProvider::of<AuthenticationBloc>(this);
    QWidget* panel = buildProductPanel(QStringLiteral("Professional Photo Management"), QStringLiteral("Made Simple"),
                                       {{QStringLiteral("document-send-symbolic"), QStringLiteral("Seamless Upload"),
                                         QStringLiteral("Upload and organize your photos effortlessly")},
                                        {QStringLiteral("emblem-shared-symbolic"), QStringLiteral("Easy Sharing"),
                                         QStringLiteral("Share galleries with clients in seconds")},
                                        {QStringLiteral("security-high-symbolic"), QStringLiteral("Secure & Private"),
                                         QStringLiteral("Your photos are protected with enterprise security")}},
                                       this);
    buildAuthPageBody(panel, buildCard(), this);

    // The first callback decides which states count as busy and the second applies that to the
    // button. AuthLoading counts as well, so signing in is also held back while a stored session
    // is being restored.
    m_signInLock = std::make_unique<core::RequestLock<AuthenticationBloc>>(
        *m_bloc, this,
        [](const AuthenticationState& state) {
            return std::holds_alternative<AuthLoading>(state) || std::holds_alternative<LoggingIn>(state);
        },
        [this](bool busy) {
            m_signIn->setBusy(busy);
            m_signIn->setEnabled(!busy);
        });
    // Only refusals and failures are handled here. Other states pass without a message, and
    // LoggedIn needs no branch because the bloc changes the route itself.
    core::blocListener(*m_bloc, this, [this](const AuthenticationState& state) {
        if (const auto* failed = std::get_if<LoginFailed>(&state))
            core::showFailureSnackBar(this, failed->message);
        else if (const auto* refused = std::get_if<AuthValidationError>(&state))
            core::showValidationSnackBar(this, refused->field + QStringLiteral(": ") + refused->message);
    });
}

// The widgets get the card as their parent, so Qt deletes them with it. The two fields and the
// button are kept in members because signIn and the lock's callback need them later.
QWidget* LoginPage::buildCard()
{
    auto* card = new QWidget(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Welcome Back"), card);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700;"));
    column->addWidget(title);
    auto* line = new QLabel(QStringLiteral("Sign in to your Kavisto account"), card);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColors::secondaryText.name()));
    column->addWidget(line);
    column->addSpacing(8);

    m_email = new core::LabeledField(QStringLiteral("Email Address"), QStringLiteral("Enter your email"), QStringLiteral("mail-unread-symbolic"),
                               core::LabeledField::Kind::Email, card);
    m_email->setObjectName(QStringLiteral("emailField"));
    column->addWidget(m_email);
    m_password = new core::LabeledField(QStringLiteral("Password"), QStringLiteral("Enter your password"),
                                  QStringLiteral("system-lock-screen-symbolic"), core::LabeledField::Kind::Password, card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    column->addWidget(m_password);
    // Return in the password field takes the same path as a click on the button.
    connect(m_password->edit(), &QLineEdit::returnPressed, this, &LoginPage::signIn);

    // Created without a parent; addLayout below hands it over to the column.
    auto* forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    auto* forgot = new QPushButton(QStringLiteral("Forgot Password?"), card);
    forgot->setObjectName(QStringLiteral("forgotPasswordLink"));
    // Flat, borderless and with a hand cursor, the push button looks like a link but keeps its
    // clicked signal and keyboard handling.
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    forgot->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }").arg(core::AppColors::accent.name()));
    connect(forgot, &QPushButton::clicked, this, &LoginPage::showForgotPasswordDialog);
    forgotRow->addWidget(forgot);
    column->addLayout(forgotRow);

    m_signIn = new core::BusyButton(QStringLiteral("Sign In"), card);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, &LoginPage::signIn);
    column->addWidget(m_signIn);

    column->addWidget(orDivider(card));
    // The link only changes the route, so its callback needs nothing from the page and captures
    // nothing.
    column->addWidget(buildSwitchLine(QStringLiteral("Don't have an account? "), QStringLiteral("Create Account"),
                                      [] { core::AppRouter::go(QStringLiteral("/signup")); }, card));
    column->addWidget(
        buildPrivacyLine(QStringLiteral("By signing in, you agree to our Privacy Policy and Terms of Service"), card));
    // Takes up spare height at the bottom, so the rows above stay together at the top of the card.
    column->addStretch(1);
    return card;
}

void LoginPage::signIn()
{
    // The button is disabled while busy, but Return in the password field still calls this slot,
    // so the lock must be asked here as well.
    if (m_signInLock->isBusy())
        return;
    // Both rules run before either result is used, so an empty form marks both fields at once,
    // whereas the bloc reports only the first refusal.
    const auto emailRefusal = rules::validateEmail(m_email->text());
    const auto passwordRefusal = rules::validatePassword(m_password->text());
    // Called even when there is no refusal, so each attempt hands both fields their current
    // result.
    m_email->setError(emailRefusal);
    m_password->setError(passwordRefusal);
    if (emailRefusal || passwordRefusal)
        return;
    // The fields were checked as typed, but the event carries trimmed text. The bloc applies the
    // same rules again to what it receives, so its answer decides.
    m_signInLock->send(LoginEvent{ViewContext{this}, m_email->text().trimmed(), m_password->text().trimmed()});
}

void LoginPage::showForgotPasswordDialog()
{
    // The dialog takes the bloc by reference, so a null pointer has to end the call before it is
    // dereferenced.
    if (!m_bloc)
        return;
    ForgotPasswordDialog::showOver(*m_bloc, this);
}

} // namespace kv::auth
