// Portfolio page tests: the registry's containers (filled by the real container set-up) over
// the real embedded store, provided at the root as the application does, a user signed in
// through the real accounts container, and a router whose other pages are blank.
#pragma once

#include "container/injection_container.h"
#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/portfolio/presentation/pages/portfolio_editor_page.h"
#include "portfolio_fixture.h"
#include "test_wait.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace kv::test {

// Each test builds the whole application state anew, because the locator, the router and the root
// scope are process-wide. Pages are reached by going to a route, and `visits` shows which routes
// built a page.
class PortfolioPagesTest : public PortfolioTest {
protected:
    void SetUp() override
    {
        // The locator is emptied before init, so that no object of an earlier test is found by
        // this one.
        core::sl.reset();
        container::init();
        // An earlier table's builders hold the address of a fixture that no longer exists, so it
        // is dropped before a new one is set.
        core::AppRouter::resetForTests();
        core::AppRouter::setRouteTable([this](core::Router& router) {
            // With animations off, a test can read the router's current page right after go, as
            // openStored in the section tests does.
            router.setAnimationsEnabled(false);
            for (const char* path : {"/", "/login", "/home", "/portfolio/dashboard"})
                router.addRoute({QString::fromLatin1(path),
                                 [this](const core::RouteContext& c) {
                                     // Written in the builder, so an entry means that a page was
                                     // built for that location.
                                     visits << c.location;
                                     return new QWidget(c.parent);
                                 },
                                 core::PageTransition::None});
            router.addRoute({QStringLiteral("/portfolio/editor"),
                             [this](const core::RouteContext& c) {
                                 visits << c.location;
                                 // The pointer form of any_cast gives null instead of throwing
                                 // when the payload is empty or holds another type. The editor
                                 // then opens with no portfolio.
                                 const auto* given = std::any_cast<portfolio::PortfolioEntity>(&c.payload);
                                 return new portfolio::PortfolioEditorPage(given ? std::optional(*given) : std::nullopt,
                                                                           c.parent);
                             },
                             core::PageTransition::None});
        });
        // Owns the provider as its QObject parent, so resetting `scope` deletes the provider too.
        scope = std::make_unique<QObject>();
        auto* provider = new core::ProviderScope(scope.get());
        // These functions read the locator when they run, so the locator has to be filled for as
        // long as the scope can call them.
        provider->provideLazy<auth::AuthenticationBloc>([] { return core::sl.getShared<auth::AuthenticationBloc>(); });
        provider->provideLazy<portfolio::PortfolioManagementBloc>(
            [] { return core::sl.getShared<portfolio::PortfolioManagementBloc>(); });
        // Resolved here and now, unlike the two blocs above, so init must already have run.
        provider->provideValue(signedInUser());
        core::ProviderScope::setRoot(provider);
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the router's view gets the full 1280 by 800.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(core::AppRouter::router().view());
        // Comes after the root scope is set, since a page may look up its providers while it is
        // built. This go also passes through the builders above, so it leaves its own entry in
        // `visits`.
        core::AppRouter::go(QStringLiteral("/"));
        window.show();
    }

    void TearDown() override
    {
        window.hide();
        // Tear-down runs from users to what they use: router first, then the root pointer, then
        // the scope it pointed to, then the locator. Clearing the root after `scope.reset()` would
        // leave it pointing at a deleted provider for a while.
        core::AppRouter::resetForTests();
        core::ProviderScope::setRoot(nullptr);
        scope.reset();
        // Pending work gets its chance to finish while the locator is still filled. A failure is
        // noted but does not stop the reset below.
        EXPECT_TRUE(settle());
        core::sl.reset();
    }

    static std::shared_ptr<core::SignedInUserService> signedInUser()
    {
        return core::sl.getShared<core::SignedInUserService>();
    }
    // The reference belongs to the locator, so it must not be kept beyond the next `sl.reset()`.
    static portfolio::PortfolioManagementBloc& bloc() { return core::sl.get<portfolio::PortfolioManagementBloc>(); }

    // Signs up a new user and signs in through the accounts container; answers the user's id.
    QString signIn()
    {
        // A new address for each call keeps repeated sign-ups from meeting the same account.
        const QString email = uniqueId(QStringLiteral("pages.")) + QStringLiteral("@portfolio.test");
        auto made = await(authDatasource.signupExtended(auth::SignupDetails{
            .displayName = QStringLiteral("Ana Lens"), .emailAddress = email, .password = QStringLiteral("secret-pass"),
            .mobileNumber = QStringLiteral("0123456789"), .userType = QStringLiteral("Studio"),
            .studioName = QStringLiteral("North Light"), .referralSource = QStringLiteral("Google Search")}));
        EXPECT_TRUE(made.isValue());
        core::sl.get<auth::AuthenticationBloc>().add(auth::LoginEvent{{}, email, QStringLiteral("secret-pass")});
        // The login event is handled asynchronously. Waiting for the service to report the new id
        // lets callers store data for that user at once.
        EXPECT_TRUE(waitFor([&] { return signedInUser()->userId() == made.value().id(); }));
        return made.value().id();
    }

    // A stored portfolio of `userId`, as the store gives it back.
    portfolio::PortfolioEntity stored(const QString& userId, const QString& name,
                                      portfolio::PortfolioStatus status = portfolio::PortfolioStatus::draft)
    {
        // The unique id lets a test store several portfolios under one name.
        portfolio::PortfolioEntity p = makePortfolio(uniqueId(QStringLiteral("pf")), name);
        p.status = status;
        storePortfolio(p, userId);
        return p;
    }

    // The newest snack bar, or null.
    QWidget* snackBar() const
    {
        // New children go to the end of the window's list, so the last match is the newest bar.
        const auto bars = window.findChildren<QWidget*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
        return bars.isEmpty() ? nullptr : bars.last();
    }
    QString snackBarText() const
    {
        // No bar, or a bar without the label, gives a null string. That equals an empty one, so
        // waiting for an empty text would succeed with no bar shown.
        QWidget* bar = snackBar();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("snackBarMessage")) : nullptr;
        return label ? label->text() : QString();
    }
    bool waitForSnackBar(const QString& text)
    {
        // Looks at the newest bar alone: a message that a later bar has replaced no longer counts.
        return waitFor([&] { return snackBarText() == text; });
    }

    auth::AuthenticationRemoteDatasource authDatasource{cloud::Firestore::instance()};
    std::unique_ptr<QObject> scope;
    QWidget window;
    QStringList visits;
};

} // namespace kv::test
