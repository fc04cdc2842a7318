/*
 * Checks the state container, the guard for suspended handlers, the union helpers and the
 * widget-scoped provider. An added event starts a coroutine handler, the handler emits states, and
 * listeners hear of them later through the event loop. Tests therefore act first and then turn the
 * loop, with qWaitFor for an expected result or settle() to let surplus deliveries show up.
 * TestBloc uses timed waits where the order of handlers matters; LoadingBloc uses gates where a
 * handler must resume at an exact moment.
 */
#include "core/bloc/bloc_provider.h"
#include "test_gate.h"

#include "test_wait.h"

#include <QCoroTimer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kv::core;
using kv::test::settle;
using namespace std::chrono_literals;

namespace {

struct SignIn {
    static constexpr const char* caseName = "signIn";
    QString email;
    QString password;
    bool operator==(const SignIn&) const = default;
    // Only the key is handed over for the password, so its value never reaches the text form.
    void describe(TextForm& f) const { f.field("email", email).secret("password"); }
};
struct Slow {
    static constexpr const char* caseName = "slow";
    int waitMs = 0;
    QString label;
    bool operator==(const Slow&) const = default;
};
// Has no describe(), so its text form shows empty parentheses and leaves the values out.
struct Publish {
    static constexpr const char* caseName = "publish";
    std::vector<int> values;
    bool operator==(const Publish&) const = default;
};
using TestEvent = std::variant<SignIn, Slow, Publish>;

struct Idle {
    static constexpr const char* caseName = "idle";
    bool operator==(const Idle&) const = default;
};
struct Number {
    // The text form uses this word, not the name of the type.
    static constexpr const char* caseName = "value";
    int value = 0;
    bool operator==(const Number&) const = default;
    void describe(TextForm& f) const { f.field("value", value); }
};
struct Step {
    static constexpr const char* caseName = "step";
    QString label;
    std::optional<QString> note;
    FailurePtr failure;
    bool operator==(const Step&) const = default;
    // The order of the calls here is the order of the fields in the text.
    void describe(TextForm& f) const { f.field("label", label).field("note", note).field("failure", failure); }
};
using TestState = std::variant<Idle, Number, Step>;

// What resumed handlers did, kept outside the container that may be gone by then.
struct Resumes {
    // started counts before the wait, resumed right after it, and touched only past the guard. A
    // handler that gave up therefore shows in resumed but not in touched.
    int started = 0;
    int resumed = 0;
    int touched = 0;
};
// The pointers are borrowed: the gate and the counters must outlive each handler that was started
// with them, even when the container is destroyed earlier.
struct Load {
    static constexpr const char* caseName = "load";
    kv::test::Gate* gate = nullptr;
    Resumes* resumes = nullptr;
    int value = 0;
    bool operator==(const Load&) const = default;
};
using LoadEvent = std::variant<Load>;

} // namespace

// A specialization of a kv::core template cannot be declared inside the unnamed namespace, so that
// namespace is closed here and reopened below.
template <>
inline constexpr const char* kv::core::unionName<LoadEvent> = "LoadEvent";
template <>
inline constexpr const char* kv::core::unionName<TestEvent> = "TestEvent";
template <>
inline constexpr const char* kv::core::unionName<TestState> = "TestState";

namespace {

// Each load waits for its gate; only the latest load of a live, open container may touch it.
class LoadingBloc : public Bloc<LoadEvent, TestState> {
public:
    LoadingBloc() : Bloc(TestState{Idle{}}) { on(&LoadingBloc::onLoad); }
    int value = 0;

private:
    // The event is taken by value, so it lives in the coroutine's frame and can still be read
    // after the wait, when the container may be gone.
    QCoro::Task<void> onLoad(Load e, Emitter& emit)
    {
        // Has to come before the wait. Advancing the generation makes the guards of earlier loads
        // stale, and the guard remembers the owner while it is certainly alive.
        const AsyncGuard guard(this, m_loads.advanced());
        ++e.resumes->started;
        co_await e.gate->wait();
        // Counted through the event's pointer, because no member may be touched until the guard
        // has confirmed that the container still exists.
        ++e.resumes->resumed;
        if (!guard.stillCurrent())
            co_return;
        ++e.resumes->touched;
        value = e.value;
        emit(Number{e.value});
    }

    Generation m_loads;
};

class TestBloc : public Bloc<TestEvent, TestState> {
public:
    TestBloc() : Bloc(TestState{Idle{}})
    {
        on(&TestBloc::onSlow);
        on<Publish>([](Publish e, Emitter& emit) -> QCoro::Task<void> {
            for (int v : e.values)
                emit(Number{v});
            // The body awaits nothing, so this statement is what makes the lambda a coroutine.
            co_return;
        });
    }
    using Bloc::emitState;
    std::vector<QString> started;
    int finished = 0;

private:
    QCoro::Task<void> onSlow(Slow e, Emitter& emit)
    {
        started.push_back(e.label);
        emit(Step{e.label + " started", std::nullopt, nullptr});
        co_await QCoro::sleepFor(std::chrono::milliseconds(e.waitMs));
        // Counted before the check below, so a test can tell that the handler ended even when its
        // last state is dropped. This touches a member after the wait, so a test has to keep the
        // container alive until then.
        ++finished;
        if (emit.isDone())
            co_return;
        emit(Step{e.label + " done", std::nullopt, nullptr});
    }
};


} // namespace

TEST(Bloc, EqualStatesArePublishedOnceUnlessDeduplicationIsOff)
{
    for (const bool dedupe : {true, false}) {
        TestBloc bloc;
        bloc.setDeduplicateStates(dedupe);
        std::vector<TestState> seen;
        bloc.listen([&](const TestState& s) { seen.push_back(s); });
        // Only neighbours are compared: 1, 1, 2, 2, 1 becomes 1, 2, 1 with deduplication, and the
        // final 1 is published again because 2 came between.
        bloc.add(Publish{{1, 1, 2, 2, 1}});
        (void)QTest::qWaitFor([&] { return seen.size() >= (dedupe ? 3u : 5u); }, 1000);
        // The wait above stops at the expected count; settling gives a surplus state the chance to
        // arrive and fail the comparison.
        ASSERT_TRUE(settle());
        const std::vector<TestState> expected = dedupe
            ? std::vector<TestState>{Number{1}, Number{2}, Number{1}}
            : std::vector<TestState>{Number{1}, Number{1}, Number{2}, Number{2}, Number{1}};
        EXPECT_EQ(seen, expected) << "dedupe " << dedupe;
    }
}

TEST(Bloc, AFirstStateEqualToTheInitialOneIsStillPublished)
{
    TestBloc bloc;
    std::vector<TestState> seen;
    bloc.listen([&](const TestState& s) { seen.push_back(s); });
    // Equals the initial state, but nothing has been published yet, so listeners get it. The
    // second call repeats a published state and is dropped.
    bloc.emitState(Idle{});
    bloc.emitState(Idle{});
    ASSERT_TRUE(settle());
    EXPECT_EQ(seen, std::vector<TestState>{Idle{}});
}

TEST(Bloc, ASecondEventRunsWhileTheFirstWaits)
{
    TestBloc bloc;
    std::vector<QString> labels;
    bloc.listen([&](const TestState& s) { labels.push_back(std::get<Step>(s).label); });
    // The first handler waits 200 ms and the second 10 ms. If events were queued behind each
    // other, "first done" would come before "second started".
    bloc.add(Slow{200, "first"});
    bloc.add(Slow{10, "second"});
    (void)QTest::qWaitFor([&] { return labels.size() == 4; }, 2000);
    const std::vector<QString> expected{"first started", "second started", "second done", "first done"};
    EXPECT_EQ(labels, expected);
}

TEST(Bloc, ListenersReceiveStatesAfterEmitReturnsInOrder)
{
    TestBloc bloc;
    std::vector<int> seen;
    bloc.listen([&](const TestState& s) { seen.push_back(std::get<Number>(s).value); });
    bloc.emitState(Number{1});
    bloc.emitState(Number{2});
    // The state is current at once, but nobody has been told yet.
    EXPECT_EQ(bloc.state(), TestState{Number{2}});
    // The event loop has not turned since the two calls. Both values are still delivered
    // afterwards, although the state was already 2 when the first one went out.
    EXPECT_TRUE(seen.empty());
    (void)QTest::qWaitFor([&] { return seen.size() == 2; }, 1000);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Bloc, NothingIsPublishedAfterClose)
{
    TestBloc bloc;
    int published = 0;
    bloc.listen([&](const TestState&) { ++published; });
    bloc.add(Slow{50, "late"});
    (void)QTest::qWaitFor([&] { return published == 1; }, 1000);
    bloc.close();
    // Neither a direct emit nor a new event has an effect on a closed container.
    bloc.emitState(Number{7});
    bloc.add(Publish{{3}});
    // The slow handler ends after close; its emit is dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bloc.finished == 1; }, 2000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(published, 1);
    // The current state also stays at the last one before the close, so a dropped emit does not
    // change it silently.
    EXPECT_EQ(bloc.state(), (TestState{Step{"late started", std::nullopt, nullptr}}));
}

TEST(Bloc, AListenerEndsWithItsContext)
{
    TestBloc bloc;
    int calls = 0;
    auto* context = new QObject;
    blocListener(bloc, context, [&](const TestState&) { ++calls; });
    bloc.emitState(Number{1});
    // The state was emitted while the context lived but is not delivered yet, so the pending call
    // has to be dropped along with the context.
    delete context;
    ASSERT_TRUE(settle());
    EXPECT_EQ(calls, 0);
}

TEST(Bloc, BuilderSeesTheCurrentStateAndThenChanges)
{
    TestBloc bloc;
    QObject context;
    std::vector<TestState> built;
    // The builder runs once right away with the current state, which is why Idle comes first below
    // without having been emitted.
    blocBuilder(bloc, &context, [&](const TestState& s) { built.push_back(s); });
    bloc.emitState(Number{3});
    (void)QTest::qWaitFor([&] { return built.size() == 2; }, 1000);
    EXPECT_EQ(built, (std::vector<TestState>{Idle{}, Number{3}}));
}

TEST(Bloc, ALatestBuilderBuildsTheLastOfTheStatesPublishedTogether)
{
    TestBloc bloc;
    QObject context;
    std::vector<TestState> built;
    std::vector<TestState> heard;
    blocLatestBuilder(bloc, &context, [&](const TestState& s) { built.push_back(s); });
    bloc.listen([&](const TestState& s) { heard.push_back(s); });
    // No loop turn lies between these two emits, so the latest builder skips 1 and builds only 2,
    // while the plain listener hears both. The 3 is emitted after a wait and is built on its own.
    bloc.emitState(Number{1});
    bloc.emitState(Number{2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 1000));
    bloc.emitState(Number{3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 1000));
    EXPECT_EQ(built, (std::vector<TestState>{Idle{}, Number{2}, Number{3}}));
    EXPECT_EQ(heard, (std::vector<TestState>{Number{1}, Number{2}, Number{3}}));
}

TEST(AsyncGuard, FollowsTheOwnersLifeAndTheGeneration)
{
    auto owner = std::make_unique<QObject>();
    Generation loads;
    // Without a generation the guard follows only the owner's life; the second guard also goes
    // stale when a newer load begins.
    const AsyncGuard alive(owner.get());
    const AsyncGuard load(owner.get(), loads);
    EXPECT_TRUE(alive.stillCurrent());
    EXPECT_TRUE(load.stillCurrent());
    loads.advance();
    EXPECT_FALSE(load.stillCurrent());
    EXPECT_TRUE(alive.stillCurrent());
    // A guard may outlive its owner and must then answer false.
    owner.reset();
    EXPECT_FALSE(alive.stillCurrent());
}

TEST(AsyncGuard, AResumedHandlerWhoseContainerIsGoneOrWhoseLoadIsStaleTouchesNothing)
{
    enum class Then { newerLoadFinishedFirst, containerClosed, containerDestroyed };
    for (const Then then : {Then::newerLoadFinishedFirst, Then::containerClosed, Then::containerDestroyed}) {
        SCOPED_TRACE(int(then));
        const bool newer = then == Then::newerLoadFinishedFirst;
        // The gates and counters are declared before the container, so they are destroyed after
        // it.
        kv::test::Gate first;
        kv::test::Gate second;
        Resumes resumes;
        auto bloc = std::make_unique<LoadingBloc>();
        bloc->add(Load{&first, &resumes, 1});
        if (newer)
            bloc->add(Load{&second, &resumes, 2});
        // Each handler must already stand at its gate; otherwise a close could come before the
        // handler had begun, and nothing would be resumed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return resumes.started == (newer ? 2 : 1); }, 5000));
        if (newer) {
            // The newer load finishes first and sets 2. The older one resumes afterwards and must
            // not overwrite that with 1.
            second.open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return resumes.touched == 1; }, 5000));
        } else if (then == Then::containerClosed) {
            bloc->close();
        } else {
            bloc.reset();
        }

        first.open();
        // Without proof that the old handler really resumed, an unchanged touched count would mean
        // nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return resumes.resumed == (newer ? 2 : 1); }, 5000));
        EXPECT_EQ(resumes.touched, newer ? 1 : 0);
        // The pointer is null in the destroyed case, where only the counters can be checked.
        if (bloc) {
            EXPECT_EQ(bloc->value, newer ? 2 : 0);
            EXPECT_EQ(bloc->state(), newer ? TestState{Number{2}} : TestState{Idle{}});
        }
    }
}

TEST(Union, TextFormsMaskSecrets)
{
    const FailurePtr failure = makeValidationFailure("Validation failed", {{"name", "Required"}});
    struct Case {
        QString actual;
        QString expected;
    };
    // An empty optional and a null failure both read as "null", and a case without described
    // fields keeps its parentheses.
    const Case cases[] = {
        {toText(TestEvent{SignIn{"a@b.c", "hunter2"}}), "TestEvent.signIn(email: a@b.c, password: ***)"},
        {toText(TestState{Idle{}}), "TestState.idle()"},
        {toText(TestEvent{Publish{{1, 2}}}), "TestEvent.publish()"},
        {toText(TestState{Step{"x", QString("n"), failure}}),
         "TestState.step(label: x, note: n, failure: ValidationFailure(message: Validation failed, errors: {name: Required}))"},
        {toText(TestState{Step{"x", std::nullopt, nullptr}}), "TestState.step(label: x, note: null, failure: null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(Union, VisitingHelpers)
{
    const TestState value = Number{5};
    // Takes a branch for each case of the union; the branch that matches the held Number returns
    // 5.
    EXPECT_EQ(when(value, [](const Idle&) { return 0; }, [](const Number& v) { return v.value; },
                   [](const Step&) { return -1; }),
              5);
    // The first function is the fallback and takes no argument. Idle has no branch here, so the
    // result is 9.
    EXPECT_EQ(maybeWhen(TestState{Idle{}}, [] { return 9; }, [](const Number& v) { return v.value; }), 9);
    EXPECT_EQ(whenOrNull<int>(value, [](const Number& v) { return v.value; }), std::optional<int>(5));
    EXPECT_EQ(whenOrNull<int>(TestState{Idle{}}, [](const Number& v) { return v.value; }), std::nullopt);
    EXPECT_TRUE(is<Number>(value));
    // Asking for a case that is not held gives a null pointer and does not throw.
    EXPECT_EQ(as<Step>(value), nullptr);
}

TEST(BlocProvider, FindsTheNearestScopeAndClosesWhatItMade)
{
    QWidget root;
    auto* scope = new ProviderScope(&root);
    // A weak pointer watches the container without keeping it alive.
    std::weak_ptr<TestBloc> made;
    scope->provideLazy<TestBloc>([&made] {
        auto bloc = std::make_shared<TestBloc>();
        made = bloc;
        return bloc;
    });
    auto* page = new QWidget(&root);
    auto* child = new QWidget(page);
    EXPECT_TRUE(made.expired()) << "lazy: nothing is made before the first read";
    // The lookup climbs from child over page to root, where the scope sits, and this first read
    // makes the container. The read from page below must find the same one.
    TestBloc& bloc = BlocProvider::of<TestBloc>(child);
    EXPECT_EQ(&bloc, made.lock().get());
    EXPECT_EQ(&BlocProvider::of<TestBloc>(page), &bloc);

    // Holds the container past the scope's end so that it can still be asked. It being closed is
    // then the scope's doing, not a result of its destruction.
    auto keep = made.lock();
    delete scope;
    EXPECT_TRUE(keep->isClosed());

    QWidget stranger;
    // No scope exists at this widget or above it; that is reported as a logic error, since the
    // function returns a reference and has no empty result.
    EXPECT_THROW(BlocProvider::of<TestBloc>(&stranger), std::logic_error);
}
