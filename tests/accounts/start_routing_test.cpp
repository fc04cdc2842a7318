/*
 * Starts the real container and root window with no stored user, waits for the router to reach
 * /login, and checks that the sign-in page is shown without a shell around it.
 */
#include "accounts_fixture.h"

#include "container/injection_container.h"
#include "app_routes/kavisto.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "core/utils/app_functions.h"
#include "features/authentication/presentation/pages/login_page.h"

#include <QTest>

namespace kv::test {
namespace {

// The whole root view: the splash page restores, finds nobody, and the container shows sign-in.
TEST_F(AccountsTest, StartWithNobodyStoredEndsOnTheSignInPage)
{
    await(core::AppFunctions::clearStoredUser());
    core::sl.reset();
    container::init();
    core::AppRouter::resetForTests();
    {
        // The inner block destroys the window before the router and the service locator it works
        // with are reset.
        core::Kavisto root;
        root.resize(1280, 900);
        root.show();
        ASSERT_TRUE(QTest::qWaitFor([] { return core::AppRouter::location() == QStringLiteral("/login"); }, 60000));
        EXPECT_NE(qobject_cast<auth::LoginPage*>(core::AppRouter::router().currentPage()), nullptr);
        EXPECT_EQ(core::AppRouter::router().currentShell(), nullptr);
    }
    core::AppRouter::resetForTests();
    core::sl.reset();
}

} // namespace
} // namespace kv::test
