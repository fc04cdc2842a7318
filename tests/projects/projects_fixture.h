// Projects tests run against the real embedded store of this test program's private folder,
// with the real accounts container signed in as a freshly made user.
#pragma once

#include "core/bloc/bloc_provider.h"
#include "core/cloud/firestore.h"
#include "core/cloud/value_fields.h"
#include "core/models/user_access_model.h"
#include "core/router/router.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/data/repositories/authentication_repo_impl.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/home/data/datasources/home_remote_datasource.h"
#include "features/home/data/repositories/home_repository_impl.h"
#include "features/home/presentation/bloc/project_bloc.h"
#include "test_await.h"
#include "test_cloud.h"
#include "test_gate.h"
#include "test_wait.h"

#include <QAtomicInt>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::test {

// The real projects repository; chosen answers wait for a gate.
class GatedHomeRepository : public home::HomeRepository {
public:
    // Forwards to the given repository, so real data is read and written; this class adds only
    // counters, gates and a failure on request.
    explicit GatedHomeRepository(std::shared_ptr<home::HomeRepository> real) : m_real(std::move(real)) {}

    Gate updateGate;
    // Holds back the answer, not the write: by the time an update waits at the gate, the real
    // repository has already finished it.
    bool gateUpdates = false;
    // The answer of this listing call (1 = the first) waits for listGate.
    int gatedListCall = 0;
    Gate listGate;
    // Raised when a listing starts, while listsAnswered is raised when it ends. While the two
    // differ, a listing is still pending.
    int listCalls = 0;
    int createCalls = 0;
    int updateCalls = 0;
    // When set, listing answers a server failure with this message.
    std::optional<QString> listFailure;
    int listsAnswered = 0;

    QCoro::Task<core::Result<QList<home::ProjectEntity>>> getProjects(QString userId) override
    {
        // Each call remembers its own number, because others may start while it waits: with
        // gatedListCall at 1, a second call passes the held first one.
        const int call = ++listCalls;
        // A failure is answered at once, without asking the real repository or waiting at the
        // gate, but it still counts as answered.
        if (listFailure) {
            ++listsAnswered;
            co_return core::makeServerFailure(*listFailure);
        }
        auto listing = m_real->getProjects(userId);
        auto result = co_await listing;
        // The data was read before this wait, so a released answer shows the store as it was then
        // and may be out of date.
        if (call == gatedListCall)
            co_await listGate.wait();
        ++listsAnswered;
        co_return result;
    }
    // Not a coroutine itself: it hands on the real task, so creation is counted but cannot be held
    // back.
    QCoro::Task<core::Result<home::ProjectEntity>> createProject(QString userId, home::ProjectEntity project) override
    {
        ++createCalls;
        return m_real->createProject(std::move(userId), std::move(project));
    }
    QCoro::Task<core::Result<bool>> updateProject(QString userId, home::ProjectEntity project) override
    {
        ++updateCalls;
        auto updating = m_real->updateProject(userId, project);
        auto result = co_await updating;
        // Checked after the real update has ended, so setting the flag while an update is running
        // still holds its answer.
        if (gateUpdates)
            co_await updateGate.wait();
        co_return result;
    }

private:
    std::shared_ptr<home::HomeRepository> m_real;
};

// Builds the chain from data sources through repository and use cases to the blocs anew for each
// test. The store behind it is shared, so records of earlier tests remain; that is why users and
// projects get unique names.
class ProjectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs before a fixture object is made, whose member initializers already ask for the
        // Firestore instance.
        startSharedCloud();
    }

    void SetUp() override
    {
        core::AppRouter::resetForTests();
        core::AppRouter::setRouteTable([this](core::Router& router) {
            router.setAnimationsEnabled(false);
            for (const char* path : {"/", "/login", "/home", "/project-detail", "/portfolio/dashboard"})
                router.addRoute({QString::fromLatin1(path),
                                 [this](const core::RouteContext& c) {
                                     // Noted when a page is built, so a test can see what payload
                                     // a navigation carried.
                                     visits.push_back({c.location, c.payload});
                                     return new QWidget(c.parent);
                                 },
                                 core::PageTransition::None});
        });
        core::AppRouter::go(QStringLiteral("/"));

        // A short backoff keeps a repeated attempt from slowing the tests, while the limit leaves
        // each attempt ten seconds.
        core::RetryPolicy fast;
        fast.attemptLimit = std::chrono::milliseconds(10000);
        fast.backoffStep = std::chrono::milliseconds(10);
        authentication = std::make_shared<auth::AuthenticationBloc>(
            std::make_shared<auth::LoginUsecase>(authRepo), std::make_shared<auth::SignupUsecase>(authRepo),
            std::make_shared<auth::ForgotPasswordUsecase>(authRepo), std::make_shared<auth::GetUserUsercase>(authRepo),
            signedInUser, fast);
        // All use cases share this wrapper, so its counters also include calls made by blocs that
        // a test adds itself.
        repository = std::make_shared<GatedHomeRepository>(std::make_shared<home::HomeRepositoryImpl>(homeDatasource));
        getProjects = std::make_shared<home::GetProjectsUseCase>(repository);
        projects = std::make_shared<home::ProjectBloc>(std::make_shared<home::CreateProjectUseCase>(repository), getProjects,
                                                       std::make_shared<home::UpdateProjectUseCase>(repository),
                                                       signedInUser, fast);
        // Listening starts before an event is added, so `seen` holds the states from the first one
        // on.
        projects->listen([this](const home::ProjectState& s) { seen.push_back(s); });

        scope = std::make_unique<QObject>();
        // The provider is a child of `scope` and goes away with it; the root keeps only a plain
        // pointer to it.
        auto* provider = new core::ProviderScope(scope.get());
        provider->provideValue(authentication);
        provider->provideValue(projects);
        provider->provideValue(signedInUser);
        core::ProviderScope::setRoot(provider);
    }

    void TearDown() override
    {
        // The blocs are closed first, while the scope and router they may use still exist. The
        // root is cleared before `scope` is destroyed, so it does not point to a deleted provider.
        projects->close();
        authentication->close();
        core::ProviderScope::setRoot(nullptr);
        scope.reset();
        core::AppRouter::resetForTests();
    }

    static QString uniqueName(const QString& prefix)
    {
        // One counter serves all prefixes for the whole run: "studio." may give "studio.0" and a
        // following "16" then gives "161".
        static QAtomicInt counter;
        return QStringLiteral("%1%2").arg(prefix).arg(counter.fetchAndAddRelaxed(1));
    }

    // Signs up a new user (who gets the default project) and signs the accounts container in.
    core::UserModel signIn(const QString& mailbox = QStringLiteral("studio."))
    {
        const QString email = uniqueName(mailbox) + QStringLiteral("@projects.test");
        // The account is made through the data source, past the bloc; the bloc then logs in with
        // the same address and password.
        auto made = await(authDatasource->signupExtended(auth::SignupDetails{
            .displayName = QStringLiteral("Ana Lens"), .emailAddress = email, .password = QStringLiteral("secret-pass"),
            .mobileNumber = QStringLiteral("0123456789"), .userType = QStringLiteral("Studio"),
            .studioName = QStringLiteral("North Light"), .referralSource = QStringLiteral("Google Search")}));
        EXPECT_TRUE(made.isValue());
        authentication->add(auth::LoginEvent{{}, email, QStringLiteral("secret-pass")});
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. This waits
        // for the user only, so a test that needs "/home" has to wait for the location itself.
        EXPECT_TRUE(waitFor([&] { return signedInUser->user().has_value(); }));
        return made.value();
    }

    template <class Case>
    const Case* lastSeen() const
    {
        // Searches from the newest state backwards and gives null if there is none. The pointer
        // leads into `seen`, so it is valid only until another state arrives or the list is
        // cleared; copy what is needed longer.
        for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
            if (const auto* c = std::get_if<Case>(&*it))
                return c;
        }
        return nullptr;
    }
    template <class Case>
    int countSeen() const
    {
        // Counts from the start of the test or from the last seen.clear().
        return int(std::count_if(seen.begin(), seen.end(), [](const auto& s) { return std::holds_alternative<Case>(s); }));
    }

    // Writes a project and its access record straight into the store.
    home::ProjectEntity storeProject(const QString& userId, const QString& id, const QString& name)
    {
        const auto now = core::DateTime::now();
        home::ProjectEntity project(id, name, QString(), now, now);
        await(db.doc(QStringLiteral("projects/") + id).set(project.toMap()));
        // The key joins user and project, as the bloc's own creation does: user "u" and project
        // "5u" give "u_5u".
        await(db.doc(QStringLiteral("user-access/") + userId + QLatin1Char('_') + id)
                  .set(core::UserAccessModel(userId, id, QStringLiteral("admin"), now).toMap()));
        // Returned so that a test can compare it with what a listing brings back.
        return project;
    }

    struct Visit {
        QString location;
        std::any payload;
    };

    cloud::Firestore db = cloud::Firestore::instance();
    std::shared_ptr<auth::AuthenticationRemoteDatasource> authDatasource =
        std::make_shared<auth::AuthenticationRemoteDatasource>(cloud::Firestore::instance());
    std::shared_ptr<auth::AuthenticationRepo> authRepo = std::make_shared<auth::AuthenticationRepoImpl>(authDatasource);
    std::shared_ptr<home::HomeRemoteDatasource> homeDatasource =
        std::make_shared<home::HomeRemoteDatasource>(cloud::Firestore::instance());
    // One object shared by both blocs and the provider, so a login through `authentication` is
    // what tells `projects` who the user is.
    std::shared_ptr<core::SignedInUserService> signedInUser = std::make_shared<core::SignedInUserService>();
    std::shared_ptr<auth::AuthenticationBloc> authentication;
    std::shared_ptr<GatedHomeRepository> repository;
    std::shared_ptr<home::GetProjectsUseCase> getProjects;
    std::shared_ptr<home::ProjectBloc> projects;
    // Tests clear this to wait for a new state of a kind they have already seen.
    std::vector<home::ProjectState> seen;
    std::vector<Visit> visits;
    std::unique_ptr<QObject> scope;
};

} // namespace kv::test
