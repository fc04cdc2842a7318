/*
 * Checks lazy creation in the service locator with a chain of four small types: Container holds
 * UseCase, which holds Repository, which holds Datasource. Their constructors write to a log, so
 * the tests can tell what was built and in which order. Each factory with a dependency asks the
 * same registry for it, so a single get() runs down the chain and builds on the way back up.
 */
#include "core/di/service_locator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kv::core;

namespace {

// Set only between SetUp() and TearDown(). The constructors write through it without a check, so
// none of these types may be built outside that span.
std::vector<std::string>* creationLog = nullptr;

struct Datasource {
    Datasource() { creationLog->push_back("Datasource"); }
};
struct Repository {
    virtual ~Repository() = default;
};
struct RepositoryImpl : Repository {
    explicit RepositoryImpl(std::shared_ptr<Datasource> d) : datasource(std::move(d))
    {
        creationLog->push_back("Repository");
    }
    std::shared_ptr<Datasource> datasource;
};
struct UseCase {
    explicit UseCase(std::shared_ptr<Repository> r) : repository(std::move(r)) { creationLog->push_back("UseCase"); }
    std::shared_ptr<Repository> repository;
};
struct Container {
    explicit Container(std::shared_ptr<UseCase> u) : useCase(std::move(u)) { creationLog->push_back("Container"); }
    std::shared_ptr<UseCase> useCase;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        creationLog = &log;
        // Registered in an order unlike the build order: factories pull what they need.
        registry.registerLazySingleton<Datasource>([] { return std::make_shared<Datasource>(); });
        // Registered under the interface but built as RepositoryImpl, so users of the chain know
        // only Repository.
        registry.registerLazySingleton<Repository>(
            [this] { return std::make_shared<RepositoryImpl>(registry.getShared<Datasource>()); });
        registry.registerLazySingleton<Container>(
            [this] { return std::make_shared<Container>(registry.getShared<UseCase>()); });
        registry.registerLazySingleton<UseCase>(
            [this] { return std::make_shared<UseCase>(registry.getShared<Repository>()); });
    }
    void TearDown() override { creationLog = nullptr; }

    std::vector<std::string> log;
    ServiceLocator registry;
};

} // namespace

TEST_F(RegistryTest, RegisteringBuildsNothing)
{
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(registry.isRegistered<Container>());
    EXPECT_FALSE(registry.isCreated<Container>());
}

TEST_F(RegistryTest, AChainIsBuiltInnermostFirstAndOnlyOnce)
{
    Container& container = registry.get<Container>();
    EXPECT_EQ(log, (std::vector<std::string>{"Datasource", "Repository", "UseCase", "Container"}));
    EXPECT_EQ(&registry.get<Container>(), &container);
    // The inner links are shared too: the registry hands out the very instance that the container
    // holds.
    EXPECT_EQ(registry.getShared<UseCase>(), container.useCase);
    // Still four entries, so the later lookups built nothing.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(RegistryTest, ResetForgetsEveryRegistration)
{
    auto kept = registry.getShared<Container>();
    registry.reset();
    EXPECT_FALSE(registry.isRegistered<Container>());
    EXPECT_FALSE(registry.isRegistered<Datasource>());
    EXPECT_THROW(registry.get<Container>(), std::logic_error);
    // A holder keeps its instance; the registry does not destroy what others still use.
    EXPECT_NE(kept->useCase->repository, nullptr);
    registry.reset(); // resetting an empty registry is harmless
}

TEST(Registry, UnknownAndSelfDependentTypesAreErrors)
{
    ServiceLocator registry;
    EXPECT_THROW(registry.get<int>(), std::logic_error);
    // The factory asks for the type it is building, which must end in an exception and not in
    // endless recursion.
    registry.registerLazySingleton<int>([&registry] { return std::make_shared<int>(registry.get<int>()); });
    EXPECT_THROW(registry.get<int>(), std::logic_error);
    // The failed build leaves the registration in place, so a second one for the same type is
    // refused.
    EXPECT_THROW(registry.registerLazySingleton<int>([] { return std::make_shared<int>(1); }), std::logic_error);
}
