/*
 * Checks that the dependency container registers and builds its objects as intended, and that the
 * root widget starts, shows and closes properly on top of it. Every test uses the real container,
 * the process-wide service locator sl and the static router, so the fixture empties and refills
 * them around each test. What gets built is watched through the locator's creation observer, and
 * what is shown is read from the router and the root's own overlay.
 */
#include "container/injection_container.h"
#include "app_routes/kavisto.h"
#include "core/bloc/bloc_provider.h"
#include "core/cloud/cloud_app.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_functions.h"
#include "core/services/network/network_connectivity_service.h"
#include "core/widgets/scroll_wheel_guard.h"
#include "core/widgets/toast.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "features/skeleton/presentation/bloc/project_detail_bloc.h"
#include "features/skeleton/presentation/bloc/skeleton_bloc.h"
#include "features/skeleton/presentation/pages/skeleton_page.h"

#include "test_await.h"
#include "test_engine.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <typeindex>

using namespace kv::core;

namespace {

class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cloud start talks over the engine's channels, so the engine has to exist before it
        // is awaited.
        kv::test::TestEngine::shared();
        kv::test::await(kv::cloud::CloudApp::initializeApp(kv::cloud::CloudOptions::fromDeploymentSettings()));
        // Registrations left by an earlier test go first, so that init fills an empty locator.
        sl.reset();
        kv::container::init();
        AppRouter::resetForTests();
    }
    void TearDown() override
    {
        // The first test's observer writes to a local vector that is gone by now, so it is removed
        // before anything below can call it.
        sl.setCreationObserver({});
        AppRouter::resetForTests();
        sl.reset();
    }
};

} // namespace

TEST_F(RootViewTest, InitRegistersWithoutBuildingAndAChainBuildsInnermostFirst)
{
    std::vector<std::type_index> built;
    sl.setCreationObserver([&](std::type_index type) { built.push_back(type); });
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(sl.registrationOrder().back(), std::type_index(typeid(NetworkConnectivityService)));

    // One request builds the whole chain. A dependency is reported before the object that needs
    // it, which is why the bloc itself comes last in the expected list.
    sl.get<kv::skeleton::ProjectDetailBloc>();
    // The shell learns who is signed in from the signed-in-user service, not the accounts container.
    const std::vector<std::type_index> expected{
        typeid(kv::home::HomeRemoteDatasource),   typeid(kv::home::HomeRepository),
        typeid(kv::home::GetProjectsUseCase),     typeid(kv::core::SignedInUserService),
        typeid(kv::skeleton::ProjectDetailBloc),
    };
    EXPECT_EQ(built, expected);

    // The containers share the registry's one use case and one signed-in-user service.
    built.clear();
    sl.get<kv::home::ProjectBloc>();
    sl.get<kv::auth::AuthenticationBloc>();
    // Zero means these two blocs caused no second build: the use case and the service were already
    // created for the chain above.
    EXPECT_EQ(std::count(built.begin(), built.end(), std::type_index(typeid(kv::home::GetProjectsUseCase))), 0);
    EXPECT_EQ(std::count(built.begin(), built.end(), std::type_index(typeid(kv::core::SignedInUserService))), 0);
}

TEST_F(RootViewTest, StartsAtTheSplashWithoutMenuBarAndReadsContainersLazily)
{
    {
        // The inner scope destroys the root before the last check, which looks at what its
        // providers did on the way out.
        Kavisto root;
        root.resize(1000, 700);
        EXPECT_EQ(AppRouter::location(), "/");
        EXPECT_EQ(AppRouter::router().currentShell(), nullptr);
        EXPECT_EQ(ToastOverlay::current(), root.toastOverlay());
        EXPECT_TRUE(root.isAncestorOf(AppRouter::router().view()));
        EXPECT_EQ(root.palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x1E));
        EXPECT_EQ(qApp->findChildren<ScrollWheelGuard*>().size(), 1) << "every scrolled form keeps its values";
        EXPECT_FALSE(sl.isCreated<kv::skeleton::SkeletonBloc>()) << "no screen reads the shell container";

        auto& auth = BlocProvider::of<kv::auth::AuthenticationBloc>(AppRouter::router().currentPage());
        // Comparing addresses proves that the page gets the locator's own instance.
        EXPECT_EQ(&auth, &sl.get<kv::auth::AuthenticationBloc>());

        // A toast raised anywhere shows in the root's overlay.
        AppFunctions::showToast("Saved");
        EXPECT_EQ(root.toastOverlay()->messages(), QStringList{"Saved"});
    }
    // The root view's providers close what they handed out.
    EXPECT_TRUE(sl.get<kv::auth::AuthenticationBloc>().isClosed());
}

TEST_F(RootViewTest, TheWindowCannotBeMadeSmallerThanEveryPageNeeds)
{
    // The engine's view hosts the root view in a plain column, as the host's window does.
    QMainWindow window;
    auto* engineView = new QWidget;
    auto* column = new QVBoxLayout(engineView);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Kavisto(engineView));
    window.setCentralWidget(engineView);
    window.resize(1280, 800);
    // Showing the window activates its layouts, which carry the root's minimum size up through the
    // column. The later request for 250 by 250 must then be held at that minimum.
    window.show();
    window.resize(250, 250);
    EXPECT_GE(window.width(), AppSizes::minimumWindow.width());
    EXPECT_GE(window.height(), AppSizes::minimumWindow.height());
}
