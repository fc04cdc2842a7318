// The run that adds image pages, on its own: it begins only once its caller has connected.
#include "features/digital_album/presentation/bloc/add_pages_run.h"
#include "test_wait.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kv::test {
namespace {

using namespace kv::digital_album;
using namespace std::chrono_literals;

// Files that are no pictures fail before anything is stored or awaited: without a start on the
// next turn the whole run would end inside `start`, before anyone listens.
TEST(AddPagesRunTest, ACallerConnectingAfterTheStartHearsEveryStepAndTheEndOnce)
{
    auto bloc = std::make_shared<DigitalAlbumBloc>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QObject owner;
    const QPointer<AddPagesRun> run = AddPagesRun::start(
        {.bloc = bloc, .files = {QStringLiteral("/nowhere/notes.txt"), QStringLiteral("/nowhere/plan.pdf")}, .batchSize = 1},
        &owner);
    std::vector<core::RunProgress> steps;
    std::vector<AddPagesRun::Outcome> ends;
    QObject::connect(run, &AddPagesRun::progressed, &owner, [&](const core::RunProgress& p) { steps.push_back(p); });
    QObject::connect(run, &AddPagesRun::finished, &owner, [&](const AddPagesRun::Outcome& o) { ends.push_back(o); });

    ASSERT_TRUE(waitFor([&] { return run.isNull(); }, 10s));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], (core::RunProgress{.current = 1, .total = 2}));
    EXPECT_EQ(steps[1], (core::RunProgress{.current = 2, .total = 2}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, AddPagesRun::Outcome::Kind::Ended);
    EXPECT_EQ(ends[0].succeeded, 0);
    EXPECT_EQ(ends[0].failed, 2);
    bloc->close();
}

} // namespace
} // namespace kv::test
