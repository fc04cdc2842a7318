/*
 * Drives the sign-up page, the sign-in page and the reset dialog as a user would, over the real
 * repository and bloc. Widgets are found by object name, filled and pressed; the tests then read
 * field errors, the snack bar, the bloc's state and the router's location. Answers arrive later
 * through the event loop, so they are awaited with waitFor(). Two further tests cover the icons
 * and the website rule without any page.
 */
#include "accounts_fixture.h"

#include "core/bloc/bloc_provider.h"
#include "core/router/router.h"
#include "core/utils/app_functions.h"
#include "features/authentication/domain/account_rules.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/pages/login_page.h"
#include "features/authentication/presentation/pages/signup_page.h"
#include "features/authentication/presentation/widgets/auth_widgets.h"
#include "features/authentication/presentation/widgets/forgot_password_dialog.h"
#include "features/authentication/presentation/widgets/multi_step_signup_form.h"
#include "test_routes.h"
#include "test_wait.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <algorithm>

namespace kv::test {
namespace {

using namespace kv::auth;
using core::UserModel;

class AccountPagesTest : public AccountsTest {
protected:
    void SetUp() override
    {
        // The router is shared by the whole process, so it is reset before and after each test to
        // keep one test's location out of the next.
        core::AppRouter::resetForTests();
        // The sign-up test reads "/home" as its final location, so that route has to exist; the
        // real pages behind these routes are not needed.
        core::AppRouter::setRouteTable([](core::Router& router) { addBlankRoutes(router, {"/login", "/home"}); });
        auto repo = std::make_shared<AuthenticationRepoImpl>(source);
        bloc = std::make_shared<AuthenticationBloc>(std::make_shared<LoginUsecase>(repo), std::make_shared<SignupUsecase>(repo),
                                                    std::make_shared<ForgotPasswordUsecase>(repo),
                                                    std::make_shared<GetUserUsercase>(repo),
                                                    std::make_shared<core::SignedInUserService>());
        // Records the states the bloc emits, so a test can show that a refused form reached the
        // bloc with nothing.
        bloc->listen([this](const AuthenticationState& s) { seen.push_back(s); });
        scope = new core::ProviderScope(&window);
        scope->provideValue<AuthenticationBloc>(bloc);
        // The root is shared too; TearDown() sets it back to null before the window and its scope
        // are gone.
        core::ProviderScope::setRoot(scope);
        window.resize(1280, 900);
        window.show();
    }
    void TearDown() override
    {
        // Closed first, because the listener writes to "seen", which ends with the fixture.
        bloc->close();
        core::ProviderScope::setRoot(nullptr);
        core::AppRouter::resetForTests();
    }

    template <class T>
    T* child(QWidget* root, const char* name)
    {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        // EXPECT records the missing name; ASSERT cannot be used here, since it returns without a
        // value and this function has a result.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString snackBar() const
    {
        // No label means no snack bar was shown, which reads as an empty text.
        const auto* label = window.findChild<QLabel*>(QStringLiteral("snackBarMessage"));
        return label ? label->text() : QString();
    }

    // Members are destroyed in reverse order, so the window, which owns the pages as its children,
    // goes last.
    QWidget window;
    core::ProviderScope* scope = nullptr;
    std::shared_ptr<AuthenticationBloc> bloc;
    std::vector<AuthenticationState> seen;
};

TEST_F(AccountPagesTest, SignupStepsShowFieldErrorsAndCreateTheAccount)
{
    // The window is the parent and deletes the page, so the test does not.
    auto* page = new SignupPage(&window);
    page->resize(window.size());
    page->show();
    MultiStepSignupForm* form = page->form();
    auto* main = child<core::BusyButton>(form, "mainButton");
    auto* previous = child<QPushButton>(form, "previousButton");
    auto* stepLabel = child<QLabel>(form, "stepLabel");
    auto* displayName = child<core::LabeledField>(form, "displayNameField");
    auto* email = child<core::LabeledField>(form, "emailField");
    auto* mobile = child<core::LabeledField>(form, "mobileField");
    auto* password = child<core::LabeledField>(form, "passwordField");
    EXPECT_EQ(stepLabel->text(), QStringLiteral("Step 1 of 2"));
    // isVisible() is also false when a parent is hidden. The later check that this button appears
    // therefore needs both the window and the page to be shown.
    EXPECT_FALSE(previous->isVisible());
    EXPECT_TRUE(password->isTextHidden());

    // One press on the empty form must mark all four fields, not just the first, and stay on step
    // 1.
    main->click();
    EXPECT_EQ(form->stepIndex(), 0);
    EXPECT_EQ(displayName->errorText(), QStringLiteral("Display name is required"));
    EXPECT_EQ(email->errorText(), QStringLiteral("Email is required"));
    EXPECT_EQ(mobile->errorText(), QStringLiteral("Mobile number is required"));
    EXPECT_EQ(password->errorText(), QStringLiteral("Password is required"));

    // A leading blank makes a one-letter name pass here; the container refuses it after trimming.
    displayName->setText(QStringLiteral(" A"));
    email->setText(QStringLiteral("bad address"));
    // Nine characters are refused here, while the eleven of "+1 555 0100" pass below.
    mobile->setText(QStringLiteral("123456789"));
    // Five characters, one short of the minimum of six.
    password->setText(QStringLiteral("12345"));
    main->click();
    EXPECT_EQ(form->stepIndex(), 0);
    // The name has two characters with its blank, so its earlier error must be cleared while the
    // other three fields get new ones.
    EXPECT_EQ(displayName->errorText(), QString());
    EXPECT_EQ(email->errorText(), QStringLiteral("Please enter a valid email address"));
    EXPECT_EQ(mobile->errorText(), QStringLiteral("Please enter a valid mobile number"));
    EXPECT_EQ(password->errorText(), QStringLiteral("Password must be at least 6 characters"));

    const QString address = uniqueEmail(QStringLiteral("form"));
    email->setText(address);
    mobile->setText(QStringLiteral("+1 555 0100"));
    password->setText(QStringLiteral("secret-pass"));
    main->click();
    EXPECT_EQ(form->stepIndex(), 1);
    EXPECT_EQ(stepLabel->text(), QStringLiteral("Step 2 of 2"));
    EXPECT_EQ(main->text(), QStringLiteral("Create Account"));
    EXPECT_TRUE(previous->isVisible());

    auto* userType = child<core::LabeledChoice>(form, "userTypeField");
    auto* studio = child<core::LabeledField>(form, "studioNameField");
    auto* website = child<core::LabeledField>(form, "websiteField");
    auto* referral = child<core::LabeledChoice>(form, "referralField");
    // The blank inside the host makes the address invalid; an empty website would pass, as the
    // field is optional.
    website->setText(QStringLiteral("http://exa mple.com"));
    main->click();
    EXPECT_EQ(userType->errorText(), QStringLiteral("Please select your user type"));
    EXPECT_EQ(studio->errorText(), QStringLiteral("Studio/Organization name is required"));
    EXPECT_EQ(website->errorText(), QStringLiteral("Please enter a valid URL (e.g., example.com or https://example.com)"));
    EXPECT_EQ(referral->errorText(), QStringLiteral("Please tell us how you heard about us"));
    // The form found these errors itself, so the bloc has not emitted a state.
    EXPECT_TRUE(seen.empty());

    // Back and forth keeps the texts and tests step 1 again.
    previous->click();
    EXPECT_EQ(form->stepIndex(), 0);
    // The address must survive the change of step, because the account is looked for with the
    // values of both steps.
    EXPECT_EQ(email->text(), address);
    main->click();
    EXPECT_EQ(form->stepIndex(), 1);

    userType->choose(QStringLiteral("Photographer"));
    referral->choose(QStringLiteral("Social Media"));
    studio->setText(QStringLiteral("North Light"));
    // Given without a scheme, and expected below exactly as typed: the rule assumes https for the
    // test but does not change the stored text.
    website->setText(QStringLiteral("northlight.studio"));
    main->click();
    EXPECT_EQ(website->errorText(), QString());
    ASSERT_TRUE(waitFor([&] { return !snackBar().isEmpty(); }));
    // The fields accepted " A", but trimmed it is "A", one letter where two are needed. The text
    // begins with the name of the field because this refusal comes from the bloc's side, not from
    // the field.
    EXPECT_EQ(snackBar(), QStringLiteral("displayName: Display name must be at least 2 characters"));

    // Corrected while step 2 is showing: the field of step 1 still exists, and the next press
    // submits its new text.
    displayName->setText(QStringLiteral("Ana Lens"));
    main->click();
    ASSERT_TRUE(waitFor([&] { return signedInUser(bloc->state()).has_value(); }));
    // The page must have moved on by the time the signed-in state can be seen.
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/home"));
    const UserModel user = *signedInUser(bloc->state());
    EXPECT_EQ(user.websiteUrl(), QStringLiteral("northlight.studio"));
    EXPECT_EQ(user.userType(), QStringLiteral("Photographer"));
    EXPECT_EQ(user.mobileNumber(), QStringLiteral("+1 555 0100"));
}

TEST_F(AccountPagesTest, SignInTestsFieldsAndResetDialogReportsItsOutcome)
{
    auto* page = new LoginPage(&window);
    page->resize(window.size());
    page->show();
    auto* email = child<core::LabeledField>(page, "emailField");
    auto* password = child<core::LabeledField>(page, "passwordField");
    child<QPushButton>(page, "signInButton")->click();
    EXPECT_EQ(email->errorText(), QStringLiteral("Email is required"));
    EXPECT_EQ(password->errorText(), QStringLiteral("Password is required"));
    // The leading blank is not trimmed on this page, so an otherwise good address is refused.
    email->setText(QStringLiteral(" someone@studio.com"));
    child<QPushButton>(page, "signInButton")->click();
    EXPECT_EQ(email->errorText(), QStringLiteral("Please enter a valid email address"));
    // Lets pending work finish first; without it, an empty list could just mean that a state had
    // not arrived yet.
    ASSERT_TRUE(kv::test::settle());
    EXPECT_TRUE(seen.empty());

    // The eye is there to press, and flips only the hiding.
    const QList<QAction*> passwordActions = password->edit()->actions();
    const auto eye = std::find_if(passwordActions.begin(), passwordActions.end(),
                                  [](QAction* a) { return a->objectName() == QStringLiteral("passwordEye"); });
    // Stops the test when the action is missing, since the iterator is dereferenced next.
    ASSERT_NE(eye, passwordActions.end());
    EXPECT_FALSE((*eye)->icon().isNull());
    password->setText(QStringLiteral("abc"));
    password->toggleHidden();
    EXPECT_FALSE(password->isTextHidden());
    EXPECT_EQ(password->text(), QStringLiteral("abc"));

    page->showForgotPasswordDialog();
    auto* dialog = window.findChild<ForgotPasswordDialog*>(QStringLiteral("forgotPasswordDialog"));
    ASSERT_NE(dialog, nullptr);
    // The dialog may delete itself when it closes; this pointer then becomes null, while the plain
    // one would dangle.
    QPointer<ForgotPasswordDialog> guard(dialog);
    child<QPushButton>(dialog, "sendResetButton")->click();
    // Unlike on the sign-in page, the empty address is reported in the snack bar, and the dialog
    // stays open for another try.
    ASSERT_TRUE(waitFor([&] { return snackBar() == QStringLiteral("email: Email is required"); }));
    EXPECT_TRUE(dialog->isVisible());

    // The trailing blank does not stop the request here: the text awaited below is that of the
    // request's outcome, not of a refused address.
    child<core::LabeledField>(dialog, "resetEmailField")->setText(QStringLiteral("someone@studio.com "));
    child<QPushButton>(dialog, "sendResetButton")->click();
    // Waits for this exact text, because the message of the first try may still be showing.
    ASSERT_TRUE(waitFor([&] { return snackBar() == QStringLiteral("Failed to send password reset email"); }));
    EXPECT_TRUE(dialog->isVisible());
    child<QPushButton>(dialog, "cancelButton")->click();
    // Cancelling may hide the dialog or delete it, and either counts as closed.
    ASSERT_TRUE(waitFor([&] { return guard.isNull() || !guard->isVisible(); }));
}

// The real repository, counting the requests that reach it.
class CountingRepo : public AuthenticationRepo {
public:
    explicit CountingRepo(std::shared_ptr<AuthenticationRepo> real) : m_real(std::move(real)) {}
    int logins = 0;
    int signups = 0;
    int resets = 0;
    QCoro::Task<core::Result<UserModel>> login(QString emailAddress, QString password) override
    {
        // Counted before the request is passed on, so an attempt that fails counts as well.
        ++logins;
        return m_real->login(std::move(emailAddress), std::move(password));
    }
    QCoro::Task<core::Result<UserModel>> signUpExtended(SignupDetails details) override
    {
        ++signups;
        return m_real->signUpExtended(std::move(details));
    }
    // Passed on without a count, since the test compares sign-ins, sign-ups and resets.
    QCoro::Task<core::Result<UserModel>> getUser(QString userId) override { return m_real->getUser(std::move(userId)); }
    QCoro::Task<core::Result<bool>> forgotPassword() override
    {
        ++resets;
        return m_real->forgotPassword();
    }

private:
    std::shared_ptr<AuthenticationRepo> m_real;
};

TEST_F(AccountPagesTest, PressesWhileARequestRunsSendNothingMore)
{
    // A bloc of its own is built over the counting repository, with all four use cases sharing it,
    // so that requests from the pages are counted.
    auto counting = std::make_shared<CountingRepo>(std::make_shared<AuthenticationRepoImpl>(source));
    auto own = std::make_shared<AuthenticationBloc>(
        std::make_shared<LoginUsecase>(counting), std::make_shared<SignupUsecase>(counting),
        std::make_shared<ForgotPasswordUsecase>(counting), std::make_shared<GetUserUsercase>(counting),
        std::make_shared<core::SignedInUserService>());
    // The scope on this holder gives the pages below it the counting bloc instead of the
    // fixture's, which stays at the root.
    auto* holder = new QWidget(&window);
    holder->resize(window.size());
    (new core::ProviderScope(holder))->provideValue<AuthenticationBloc>(own);
    holder->show();

    // Sign-up: "Create Account" pressed three times, and Enter.
    auto* signup = new SignupPage(holder);
    signup->resize(holder->size());
    signup->show();
    MultiStepSignupForm* form = signup->form();
    const QString address = uniqueEmail(QStringLiteral("presses"));
    child<core::LabeledField>(form, "displayNameField")->setText(QStringLiteral("Ana Lens"));
    child<core::LabeledField>(form, "emailField")->setText(address);
    child<core::LabeledField>(form, "mobileField")->setText(QStringLiteral("0123456789"));
    child<core::LabeledField>(form, "passwordField")->setText(QStringLiteral("secret-pass"));
    auto* main = child<core::BusyButton>(form, "mainButton");
    main->click();
    ASSERT_EQ(form->stepIndex(), 1);
    child<core::LabeledChoice>(form, "userTypeField")->choose(QStringLiteral("Studio"));
    child<core::LabeledChoice>(form, "referralField")->choose(QStringLiteral("Other"));
    child<core::LabeledField>(form, "studioNameField")->setText(QStringLiteral("North Light"));
    // Real mouse events are sent, so after the first press the others land on a button that is
    // already disabled.
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(main, Qt::LeftButton);
    // Stands for Enter, which does not pass through the button. The form itself must therefore
    // refuse a second submission while one runs.
    form->submitSignup();
    EXPECT_FALSE(main->isEnabled());
    ASSERT_TRUE(waitFor([&] { return signedInUser(own->state()).has_value(); }));
    // Read after the sign-up has ended, so a second request sent in the meantime would be counted.
    EXPECT_EQ(counting->signups, 1);
    // Both pages listen to the same bloc; removing this one keeps it from reacting to the sign-in
    // states that follow.
    delete signup;

    // Sign-in with a wrong password: three presses and Enter send one request.
    auto* login = new LoginPage(holder);
    login->resize(holder->size());
    login->show();
    auto* signIn = child<core::BusyButton>(login, "signInButton");
    child<core::LabeledField>(login, "emailField")->setText(address);
    child<core::LabeledField>(login, "passwordField")->setText(QStringLiteral("wrong-pass"));
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(signIn, Qt::LeftButton);
    login->signIn();
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<LoginFailed>(own->state()); }));
    EXPECT_EQ(counting->logins, 1);
    // The button may come back slightly after the state changes, so it is awaited separately.
    ASSERT_TRUE(waitFor([&] { return signIn->isEnabled(); }));

    // A password the container refuses at once: each press is answered, and the button comes
    // back even when the second refusal equals the first.
    child<core::LabeledField>(login, "passwordField")->setText(QStringLiteral("12345 "));
    // "12345 " has six characters and passes the field, but five once trimmed, so it is refused
    // before the repository is asked. The count below therefore stays at 1.
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return std::holds_alternative<AuthValidationError>(own->state()) && signIn->isEnabled();
        }));
    }
    EXPECT_EQ(counting->logins, 1);

    // The reset request, in a dialog that dims the page like every other dialog.
    const QRgb cornerBefore = window.grab().toImage().pixel(4, 4);
    login->showForgotPasswordDialog();
    auto* dialog = window.findChild<ForgotPasswordDialog*>(QStringLiteral("forgotPasswordDialog"));
    ASSERT_NE(dialog, nullptr);
    // The dialog must cover the whole window, not just the page it was opened from.
    EXPECT_EQ(dialog->geometry(), window.rect());
    // The grey value has to fall by more than 8, so a tiny difference in drawing does not pass as
    // dimming: from 240 it must drop below 232.
    EXPECT_LT(qGray(window.grab().toImage().pixel(4, 4)), qGray(cornerBefore) - 8);
    // The panel's wrapped line takes its room without squeezing the field below it.
    auto* resetEmail = child<core::LabeledField>(dialog, "resetEmailField");
    EXPECT_GE(resetEmail->height(), resetEmail->minimumSizeHint().height());
    // The height a wrapped text needs depends on the width, so the panel is measured at the width
    // it really has.
    EXPECT_GE(dialog->panel()->height(), dialog->panel()->heightForWidth(dialog->panel()->width()));
    // A good address is needed, or the requests would be refused before they reach the counter.
    resetEmail->setText(address);
    auto* send = child<core::BusyButton>(dialog, "sendResetButton");
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(send, Qt::LeftButton);
    // Again the way of Enter, past the disabled button, so the dialog needs its own guard.
    dialog->send();
    // The repository's success with false becomes this state, which is why no real mail service is
    // needed.
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<PasswordResetFailed>(own->state()); }));
    EXPECT_EQ(counting->resets, 1);
    ASSERT_TRUE(waitFor([&] { return send->isEnabled(); }));
    // TearDown() closes the fixture's bloc alone, so this one is closed here.
    own->close();
}

TEST(ThemedIcon, EveryPictureOfTheSignInPagesIsFound)
{
    for (const char* name : {"camera-photo-symbolic", "mail-unread-symbolic", "system-lock-screen-symbolic",
                             "view-reveal-symbolic", "view-conceal-symbolic", "dialog-password-symbolic"}) {
        // Adds the picture's name to a failure, which would otherwise not tell which round of the
        // loop it came from.
        SCOPED_TRACE(name);
        const QIcon icon = core::themedIcon(QString::fromLatin1(name), Qt::white, 24);
        EXPECT_FALSE(icon.isNull());
    }
}

TEST(WebsiteRule, OptionalAndAssumesHttps)
{
    // One text serves all refused cases, and the sign-up form shows the same one.
    const QString refusal = QStringLiteral("Please enter a valid URL (e.g., example.com or https://example.com)");
    struct Case {
        const char* text;
        bool passes;
    };
    // The accepted cases cover an empty text, a missing scheme, a port and a query. The refused
    // ones have a blank in the host, an IPv6 bracket left open, and a port that is not a number.
    for (const Case& c : {Case{"", true}, Case{"example.com", true}, Case{"https://example.com/gallery?x=1", true},
                          Case{"http://studio.example:8080", true}, Case{"www.my-studio.co.uk/path", true},
                          Case{"exa mple.com", false}, Case{"https://exa mple.com", false}, Case{"http://[::1", false},
                          Case{"example.com:port", false}}) {
        SCOPED_TRACE(c.text);
        const auto result = rules::validateWebsite(QString::fromUtf8(c.text));
        // The rule answers an error text or nothing, so having no value means that the website
        // passes.
        EXPECT_EQ(!result.has_value(), c.passes);
        if (result)
            EXPECT_EQ(*result, refusal);
    }
}

} // namespace
} // namespace kv::test
