/*
 * Drives AuthenticationBloc with events and checks the states it publishes, the stored user text
 * and the route it goes to. An event passes through a use case and GatedRepo to the real
 * repository; the states gather in seen in the order they arrive, and navigation shows in the
 * global AppRouter. A virtual clock moves the time limits and gates hold answers back, so a test
 * decides when a late answer meets another event. Gate flags therefore have to be set before the
 * event is added. The text-form test at the end needs none of this.
 */
#include "accounts_fixture.h"

#include "core/router/router.h"
#include "core/utils/app_functions.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "test_gate.h"
#include "test_routes.h"
#include "test_wait.h"
#include "virtual_clock.h"

#include <QTest>

namespace kv::test {
namespace {

using namespace kv::auth;
using core::UserFields;
using core::UserModel;

// The real repository; sign-in answers, and the first sign-up answer, wait for the gate.
class GatedRepo : public AuthenticationRepo {
public:
    explicit GatedRepo(std::shared_ptr<AuthenticationRepo> real) : m_real(std::move(real)) {}

    // Each gate is waited on only while its flag below is set; with both flags off the class
    // passes answers straight through.
    Gate loginGate;
    Gate signupGate;
    // Counted after the gate, so a sign-in that is still held back is not included.
    int loginsAnswered = 0;
    // Counted on entry, so an attempt that still waits for its answer is already included.
    int signupCalls = 0;
    bool gateLogin = false;
    bool gateFirstSignup = false;

    QCoro::Task<core::Result<UserModel>> login(QString emailAddress, QString password) override
    {
        // The real sign-in is finished before the wait, so opening the gate releases an answer
        // that was settled earlier.
        auto result = co_await m_real->login(emailAddress, password);
        if (gateLogin)
            co_await loginGate.wait();
        ++loginsAnswered;
        co_return result;
    }
    // With gateFirstSignup, the first attempt makes the account but answers only after the gate
    // opens: a time-out.
    QCoro::Task<core::Result<UserModel>> signUpExtended(SignupDetails details) override
    {
        // Decided before the first co_await: the postfix increment gives 0 for the first call and
        // 1 for the second. Reading the counter after the suspension could see the increment of a
        // retry that started meanwhile.
        const bool first = signupCalls++ == 0;
        auto result = co_await m_real->signUpExtended(details);
        if (first && gateFirstSignup)
            co_await signupGate.wait();
        co_return result;
    }
    QCoro::Task<core::Result<UserModel>> getUser(QString userId) override { return m_real->getUser(userId); }
    QCoro::Task<core::Result<bool>> forgotPassword() override { return m_real->forgotPassword(); }

private:
    std::shared_ptr<AuthenticationRepo> m_real;
};

class AuthenticationBlocTest : public AccountsTest {
protected:
    // Brings the global router and the stored user back to a known start, since both outlive a
    // single test. The route begins at "/", so a later "/login" or "/home" shows that the
    // container really navigated.
    void SetUp() override
    {
        core::AppRouter::resetForTests();
        core::AppRouter::setRouteTable(
            [](core::Router& router) { addBlankRoutes(router, {"/", "/login", "/signup", "/home"}); });
        core::AppRouter::go(QStringLiteral("/"));
        await(core::AppFunctions::clearStoredUser());

        // Time limits and waits pass only when a test moves the clock: hashing a password on a
        // busy machine must not run into a limit.
        core::RetryPolicy policy;
        policy.attemptLimit = std::chrono::milliseconds(3000);
        policy.backoffStep = std::chrono::milliseconds(10);
        // Both the attempt limit and the pause between attempts are measured by this sleep, so the
        // 3000 ms above are virtual.
        policy.sleep = clock.sleep();
        makeBloc(policy);
    }
    // Replaces the container under test and starts a new record of states. The gated repository
    // and the user service stay the same, so their counters and flags carry over to the new
    // container.
    void makeBloc(core::RetryPolicy policy)
    {
        if (bloc)
            bloc->close();
        // Cleared after the old container is closed and before the new one is listened to, so that
        // seen holds states of the new one only.
        seen.clear();
        bloc = std::make_unique<AuthenticationBloc>(std::make_shared<LoginUsecase>(gatedRepo),
                                                    std::make_shared<SignupUsecase>(gatedRepo),
                                                    std::make_shared<ForgotPasswordUsecase>(gatedRepo),
                                                    std::make_shared<GetUserUsercase>(gatedRepo), userService, policy);
        // Records what is published from here on; the state the container starts in is not
        // expected in seen, as the restore test shows with a list that begins at AuthLoading.
        bloc->listen([this](const AuthenticationState& s) { seen.push_back(s); });
    }
    // The container is closed first, so that it is no longer at work when the clock runs out its
    // remaining waits and the router is reset.
    void TearDown() override
    {
        bloc->close();
        clock.drain(); // the limits of answered attempts end too
        core::AppRouter::resetForTests();
    }

    // Searches all states recorded so far, not just the latest. A state that has already been
    // passed is still found, but one left by an earlier event also ends the wait at once, so a
    // second step must wait for a different state.
    bool waitForState(const AuthenticationState& state)
    {
        return waitFor([&] { return std::find(seen.begin(), seen.end(), state) != seen.end(); });
    }
    static std::optional<QString> storedUser() { return await(core::AppFunctions::getStoredUser()); }

    // A form that passes every check, with the same password as details(). The empty first member
    // is a default view context, as no page takes part.
    SignUpExtendedEvent signupEvent(const QString& email) const
    {
        return SignUpExtendedEvent{{}, QStringLiteral("Ana Lens"), email, QStringLiteral("secret-pass"),
                                   QStringLiteral("0123456789"), QStringLiteral("Studio"), QStringLiteral("North Light"),
                                   QString(), QStringLiteral("Google Search")};
    }

    // Wraps the data source of the base class, which is constructed before these members; gated
    // below refers into this object and must follow it.
    std::shared_ptr<GatedRepo> gatedRepo = std::make_shared<GatedRepo>(std::make_shared<AuthenticationRepoImpl>(source));
    GatedRepo& gated = *gatedRepo;
    std::shared_ptr<core::SignedInUserService> userService = std::make_shared<core::SignedInUserService>();
    kv::test::VirtualClock clock; // outlives the container, whose waits it holds
    std::unique_ptr<AuthenticationBloc> bloc;
    std::vector<AuthenticationState> seen;
};

TEST_F(AuthenticationBlocTest, RestoreWhenTheUserDocumentIsGoneClearsTheStoredUserAndGoesToLogin)
{
    // This user exists only as stored text: no document is written for the id, so the restore can
    // read the text but finds no record.
    const UserModel gone(UserFields{.id = QStringLiteral("404404404"), .displayName = QStringLiteral("Gone"),
                                    .emailAddress = QStringLiteral("gone@studio.test")});
    await(core::AppFunctions::storeUser(QString::fromStdString(gone.toJson())));

    bloc->add(StartedEvent{});
    ASSERT_TRUE(waitForState(AuthInitial{}));
    // Compares the whole list, so an extra state, such as a failure shown before the return to
    // sign-in, would fail the test.
    EXPECT_EQ(seen, (std::vector<AuthenticationState>{AuthLoading{}, AuthInitial{}}));
    EXPECT_FALSE(storedUser().has_value());
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/login"));
}

TEST_F(AuthenticationBlocTest, RestoreOfBrokenStoredTextAndOfAValidUser)
{
    // Text that cannot be parsed must end like a missing user: back at AuthInitial, with the bad
    // text removed so that it is not met again at the next start.
    await(core::AppFunctions::storeUser(QStringLiteral("{not json")));
    bloc->add(StartedEvent{});
    ASSERT_TRUE(waitForState(AuthInitial{}));
    EXPECT_FALSE(storedUser().has_value());

    // Made directly through the data source, so the container has not seen this user before the
    // restore.
    const auto made = await(datasource.signupExtended(details(uniqueEmail(QStringLiteral("restore")))));
    ASSERT_TRUE(made.isValue());
    await(core::AppFunctions::storeUser(QString::fromStdString(made.value().toJson())));
    bloc->add(StartedEvent{});
    // The record comes fresh from the store, password hash included, not from the stored text.
    ASSERT_TRUE(waitForState(LoggedIn{made.value()}));
    // The first half of the test ended signed out, so this route comes from the second restore.
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/home"));
}

TEST_F(AuthenticationBlocTest, RefusedInputsGiveTheirFieldAndTextAndRepeatsArePublishedOnce)
{
    const QString ok = QStringLiteral("valid@studio.com");
    const QString pw = QStringLiteral("123456");
    // Starts from a valid form and spoils one field, so the expected refusal can only come from
    // that field.
    auto signup = [&](auto change) {
        SignUpExtendedEvent e = signupEvent(ok);
        change(e);
        return AuthenticationEvent(e);
    };
    struct Case {
        AuthenticationEvent event;
        AuthValidationError expected;
    };
    // Several inputs sit right at a limit: "12345" is one character short of six, "A" one short of
    // two, and the mobile number has nine digits where the valid form has ten. The address ending
    // in a line break is there because "$" in a regular expression also matches just before a
    // final line break.
    const std::vector<Case> cases = {
        {LoginEvent{{}, QString(), pw}, {"email", "Email is required"}},
        {LoginEvent{{}, QStringLiteral("a@b"), pw}, {"email", "Please enter a valid email address"}},
        {LoginEvent{{}, QStringLiteral("a@b.abcde"), pw}, {"email", "Please enter a valid email address"}},
        {LoginEvent{{}, QStringLiteral("a b@c.com"), pw}, {"email", "Please enter a valid email address"}},
        {LoginEvent{{}, QStringLiteral("a@b.com\n"), pw}, {"email", "Please enter a valid email address"}},
        {LoginEvent{{}, ok, QString()}, {"password", "Password is required"}},
        {LoginEvent{{}, ok, QStringLiteral("12345")}, {"password", "Password must be at least 6 characters"}},
        {signup([](auto& e) { e.displayName = QStringLiteral("A"); }),
         {"displayName", "Display name must be at least 2 characters"}},
        {signup([](auto& e) { e.displayName.clear(); }), {"displayName", "Display name is required"}},
        {signup([](auto& e) { e.mobileNumber = QStringLiteral("123456789"); }),
         {"mobileNumber", "Please enter a valid mobile number"}},
        {signup([](auto& e) { e.mobileNumber.clear(); }), {"mobileNumber", "Mobile number is required"}},
        {signup([](auto& e) { e.userType.clear(); }), {"userType", "User type is required"}},
        {signup([](auto& e) { e.studioName.clear(); }), {"studioName", "Studio/Organization name is required"}},
        {signup([](auto& e) { e.referralSource.clear(); }),
         {"referralSource", "Please tell us how you heard about us"}},
        {ForgotPasswordEvent{QString()}, {"email", "Email is required"}},
    };
    // Handlers start in the order of the events, so once the marker's refusal arrives both
    // copies of the case have been handled.
    const std::vector<std::pair<AuthenticationEvent, AuthenticationState>> markers = {
        {ForgotPasswordEvent{QStringLiteral("x")}, AuthValidationError{"email", "Please enter a valid email address"}},
        {ForgotPasswordEvent{QString()}, AuthValidationError{"email", "Email is required"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::toText(c.event).toStdString());
        // The marker must differ from the expected refusal, or the wait would end at the case's
        // own state. For "a@b" the expected text equals that of the first marker, so the second is
        // taken; for an empty password the first one serves.
        const auto& marker = AuthenticationState(c.expected) == markers[0].second ? markers[1] : markers[0];
        // A new container per case, so that the last state of the previous case cannot swallow an
        // equal one here. The default policy is enough, as refused input is not expected to start
        // an attempt.
        makeBloc({});
        bloc->add(c.event);
        bloc->add(c.event);
        bloc->add(marker.first);
        ASSERT_TRUE(waitForState(marker.second));
        // Three events give two states: the repeated refusal is not published again, and no
        // loading state comes before either refusal.
        EXPECT_EQ(seen, (std::vector<AuthenticationState>{c.expected, marker.second}));
    }
}

TEST_F(AuthenticationBlocTest, ResetRequestWithAValidAddressFails)
{
    bloc->add(ForgotPasswordEvent{QStringLiteral("someone@studio.com")});
    ASSERT_TRUE(waitForState(PasswordResetFailed{QStringLiteral("Failed to send password reset email")}));
    // The address passes the check, so the loading state has to come before the failure, unlike
    // with refused input.
    EXPECT_EQ(seen.front(), AuthenticationState(SendingPasswordReset{}));
}

TEST_F(AuthenticationBlocTest, SignUpStoresTheUserWithoutPasswordAndGoesHome)
{
    const QString email = uniqueEmail(QStringLiteral("blocsignup"));
    bloc->add(signupEvent(email));
    ASSERT_TRUE(waitFor([&] { return signedInUser(bloc->state()).has_value(); }));
    EXPECT_EQ(seen.front(), AuthenticationState(SigningUp{}));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/home"));
    const auto stored = storedUser();
    ASSERT_TRUE(stored.has_value());
    // Looks for the field name as well as the start of the hash, so neither the plain password nor
    // its hashed form can remain under its usual name.
    EXPECT_FALSE(stored->contains(QStringLiteral("password")));
    EXPECT_FALSE(stored->contains(QStringLiteral("argon2")));
    // Reads the text back to show that it still forms a usable user without the password.
    EXPECT_EQ(UserModel::fromJson(stored->toStdString()).emailAddress(), email);
}

// The first attempt creates the account but its answer is held; the limit of 1500 ms and the pause
// of 10 ms pass, and the second attempt meets an address that is already taken. The container must
// still end signed in, because that account is its own.
TEST_F(AuthenticationBlocTest, SignupAttemptThatTimedOutButSucceededIsNotReportedAsAddressInUse)
{
    core::RetryPolicy quick;
    quick.attemptLimit = std::chrono::milliseconds(1500);
    quick.backoffStep = std::chrono::milliseconds(10);
    quick.sleep = clock.sleep();
    makeBloc(quick);

    gated.gateFirstSignup = true;
    const QString email = uniqueEmail(QStringLiteral("slow"));
    bloc->add(signupEvent(email));
    // Time passes only for the first attempt and the wait after it; the second runs on its own.
    ASSERT_TRUE(waitFor([&] {
        // Each poll moves the clock until the second call has begun. Moving it further could end
        // the second attempt's limit while its password is still being hashed.
        if (gated.signupCalls < 2)
            clock.advance();
        return signedInUser(bloc->state()).has_value();
    }));
    EXPECT_EQ(gated.signupCalls, 2);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return std::holds_alternative<SignupFailed>(s); }), 0);
    // Releases the first attempt, which would otherwise stay suspended at the gate.
    gated.signupGate.open();
    const auto users = await(db.collection(QStringLiteral("users")).where(QStringLiteral("emailAddress"), email).get());
    // One record shows that the second attempt did not create the account again.
    EXPECT_EQ(users.size(), 1);
}

TEST_F(AuthenticationBlocTest, SignOutWhileSignInWaitsStaysSignedOut)
{
    const QString email = uniqueEmail(QStringLiteral("late"));
    ASSERT_TRUE(await(datasource.signupExtended(details(email))).isValue());

    // Set before the event, so that the sign-in is sure to stop at the gate and the sign-out can
    // overtake it.
    gated.gateLogin = true;
    bloc->add(LoginEvent{{}, email, QStringLiteral("secret-pass")});
    ASSERT_TRUE(waitForState(LoggingIn{}));
    bloc->add(SignOutEvent{});
    ASSERT_TRUE(waitForState(AuthInitial{}));
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/login"));

    gated.loginGate.open();
    // The counter rises just before the answer is returned, so the container has not handled it
    // yet; settling gives it the time to do so. Without both waits the checks below could pass
    // before the late answer arrives.
    ASSERT_TRUE(waitFor([&] { return gated.loginsAnswered == 1; }));
    ASSERT_TRUE(kv::test::settle());
    // Checks the current state rather than seen, since AuthInitial was already recorded at the
    // sign-out.
    EXPECT_EQ(bloc->state(), AuthenticationState(AuthInitial{}));
    EXPECT_FALSE(signedInUser(bloc->state()).has_value());
    EXPECT_FALSE(storedUser().has_value());
    EXPECT_EQ(core::AppRouter::location(), QStringLiteral("/login"));
}

TEST_F(AuthenticationBlocTest, TheSignedInUserServiceFollowsTheContainerAndCarriesSignOutRequests)
{
    const QString email = uniqueEmail(QStringLiteral("service"));
    ASSERT_TRUE(await(datasource.signupExtended(details(email))).isValue());
    EXPECT_FALSE(userService->user().has_value());

    bloc->add(LoginEvent{{}, email, QStringLiteral("secret-pass")});
    // Waits on the service instead of the container, which proves that the signed-in user is
    // handed on to it.
    ASSERT_TRUE(waitFor([&] { return userService->user().has_value(); }));
    EXPECT_EQ(userService->user(), signedInUser(bloc->state()));
    EXPECT_EQ(userService->user()->emailAddress(), email);

    // The request goes in through the service and no event is added here, so the sign-out below
    // shows that the container listens to it.
    userService->requestSignOut(core::ViewContext{});
    ASSERT_TRUE(waitFor([&] { return !userService->user().has_value(); }));
    EXPECT_EQ(bloc->state(), AuthenticationState(AuthInitial{}));
    // The route gets a wait of its own, as it need not have changed yet when the service loses its
    // user.
    ASSERT_TRUE(waitFor([] { return core::AppRouter::location() == QStringLiteral("/login"); }));
}

TEST_F(AuthenticationBlocTest, WrongPasswordGivesTheDataSourceMessage)
{
    const QString email = uniqueEmail(QStringLiteral("wrong"));
    ASSERT_TRUE(await(datasource.signupExtended(details(email))).isValue());
    // Twelve characters, so the password passes the length check and is refused only when compared
    // with the account.
    bloc->add(LoginEvent{{}, email, QStringLiteral("not-the-pass")});
    ASSERT_TRUE(waitForState(LoginFailed{QStringLiteral("Login failed: Incorrect password")}));
    EXPECT_EQ(seen.front(), AuthenticationState(LoggingIn{}));
}

TEST(AuthenticationTextForms, PasswordsAndHashesAreMasked)
{
    const LoginEvent login{{}, QStringLiteral("a@b.com"), QStringLiteral("hunter22")};
    EXPECT_EQ(core::toText(AuthenticationEvent(login)),
              QStringLiteral("AuthenticationEvent.login(context: ViewContext(unmounted), emailAddress: a@b.com, password: ***)"));
    SignUpExtendedEvent signup;
    signup.password = QStringLiteral("hunter22");
    EXPECT_FALSE(core::toText(AuthenticationEvent(signup)).contains(QStringLiteral("hunter22")));
    const UserModel user(UserFields{.id = QStringLiteral("1"), .password = QStringLiteral("$argon2id$secret")});
    const QString state = core::toText(AuthenticationState(LoggedIn{user}));
    // Checks the start of the text too, so that an empty or fully masked text would not pass as a
    // hidden hash.
    EXPECT_TRUE(state.startsWith(QStringLiteral("AuthenticationState.loggedIn(user: UserModel(id: 1")));
    EXPECT_FALSE(state.contains(QStringLiteral("argon2")));
}

} // namespace
} // namespace kv::test
