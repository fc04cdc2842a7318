#include "core/services/performance_settings_service.h"
#include "photo_selection_bloc_fixture.h"

namespace kv::test {
namespace {

class UnsyncTest : public PhotoSelectionBlocTest {
protected:
    void SetUp() override
    {
        PhotoSelectionBlocTest::SetUp();
        auto& settings = core::PerformanceSettingsService::instance();
        core::PerformanceSettings custom;
        custom.performanceMode = core::PerformanceMode::Custom;
        custom.batchSize = 4;
        await(settings.saveSettings(custom));
        await(settings.savePerformanceMode(core::PerformanceMode::Custom));
        repository->onDeleteRemote = [this](const RemoteObjectList& nodes) -> core::FailurePtr {
            QStringList ids;
            for (const RemoteObjectEntity& node : nodes)
                ids << node.id();
            deletions.push_back(ids);
            return int(deletions.size()) == failingDeletion ? core::makeServerFailure("Storage offline") : nullptr;
        };
    }
    void TearDown() override
    {
        await(core::PerformanceSettingsService::instance().resetToDefault());
        PhotoSelectionBlocTest::TearDown();
    }

    static RemoteObjectEntity uploaded(const QString& id) { return remoteFile(id, id + ".jpg", "https://x/" + id); }

    // Ten uploaded files: two loose, the rest in Shoot (four) and Shoot/Day (four); Drafts holds
    // a file that was never uploaded.
    RemoteObjectList tenUploaded() const
    {
        RemoteObjectList day;
        RemoteObjectList shoot;
        for (int i = 1; i <= 4; ++i) {
            day << uploaded(QStringLiteral("d%1").arg(i));
            shoot << uploaded(QStringLiteral("s%1").arg(i));
        }
        shoot << remoteFolder("day", "Day", day);
        return {uploaded("a"), remoteFolder("shoot", "Shoot", shoot), uploaded("b"),
            remoteFolder("drafts", "Drafts", {remoteFile("draft", "draft.jpg")})};
    }

    // "label progress" of each published data state with a progress from `from` on.
    QStringList steps(size_t from) const
    {
        QStringList out;
        for (const Data& data : dataStates(from)) {
            if (data.progress)
                out << data.loadingLabel.value_or(QString()) + ' ' + QString::number(*data.progress);
        }
        return out;
    }

    // The ids of the last published tree, or of the given one, at every depth in tree order.
    QStringList remoteIds() const { return idsIn(dataStates().back().project.remoteFiles()); }
    static QStringList idsIn(const RemoteObjectList& nodes)
    {
        QStringList ids;
        for (const RemoteObjectEntity& node : nodes) {
            ids << node.id();
            if (node.children())
                ids << idsIn(*node.children());
        }
        return ids;
    }
    QStringList storedIds(const QString& projectId) const
    {
        RemoteObjectList tree;
        for (const Value& node : storedTree(projectId, QStringLiteral("remoteFiles")))
            tree << RemoteObjectEntity(ps::RemoteObjectModel::fromMap(node.toMap()));
        return idsIn(tree);
    }

    std::vector<QStringList> deletions;
    int failingDeletion = 0;
};

TEST_F(UnsyncTest, AllUploadedFilesGoInBatchesAndEmptiedFoldersLeaveTheTree)
{
    const QString projectId = uniqueId();
    open(projectId, {}, tenUploaded());
    const size_t from = seen.size();
    run(ps::UnSyncAllFiles{});

    EXPECT_EQ(deletions, (std::vector<QStringList>{
                             {"a", "s1", "s2", "s3"}, {"s4", "d1", "d2", "d3"}, {"d4", "b"}}));
    // The step after one batch and the one before the next are the same state, published once.
    EXPECT_EQ(steps(from).join(", ").toStdString(),
        "Preparing to unsync all files 0, Unsyncing files 0, Unsyncing files 0.4, Unsyncing files 0.8, "
        "Unsyncing files 1");
    // Only the folder holding a file that was never uploaded is left.
    EXPECT_EQ(remoteIds(), (QStringList{"drafts", "draft"}));
    EXPECT_FALSE(lastData()->isLoading);
    QStringList stored;
    for (const Value& node : storedTree(projectId, QStringLiteral("remoteFiles")))
        stored << node.find(QStringLiteral("id"))->toString();
    EXPECT_FALSE(stored.contains("a"));
    EXPECT_FALSE(stored.contains("b"));
}

TEST_F(UnsyncTest, AFailedBatchEndsTheRunWithTheFilesOfTheBatchesBeforeItOutOfTheTree)
{
    struct Case {
        int failing;
        QStringList left;
    };
    const QStringList all{"a", "shoot", "s1", "s2", "s3", "s4", "day", "d1", "d2", "d3", "d4", "b", "drafts", "draft"};
    const Case cases[] = {
        {1, all},
        {2, {"shoot", "s4", "day", "d1", "d2", "d3", "d4", "b", "drafts", "draft"}},
        // Day keeps d4; Shoot keeps Day.
        {3, {"shoot", "day", "d4", "b", "drafts", "draft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        deletions.clear();
        failingDeletion = c.failing;
        const QString projectId = uniqueId();
        open(projectId, {}, tenUploaded());
        run(ps::UnSyncAllFiles{});

        EXPECT_EQ(int(deletions.size()), c.failing); // no batch after the failed one is tried
        ASSERT_TRUE(std::holds_alternative<ps::PhotoSelectionFailed>(seen.back()));
        EXPECT_EQ(std::get<ps::PhotoSelectionFailed>(seen.back()).failure->message(), "Storage offline");
        // The next state shows the tree as the store now holds it.
        send(ps::SelectRawFiles{{"a"}});
        ASSERT_TRUE(lastData());
        EXPECT_EQ(remoteIds(), c.left);
        EXPECT_EQ(storedIds(projectId), c.left);
    }
}

TEST_F(UnsyncTest, SelectedFoldersTakeEverythingBelowThemAndUnknownIdsChangeNothing)
{
    struct Case {
        QStringList selection;
        std::vector<QStringList> deletions;
        QStringList left;
    };
    const Case cases[] = {
        {{"day", "b", "day"}, {{"d1", "d2", "d3", "d4"}, {"b"}},
            {"a", "shoot", "s1", "s2", "s3", "s4", "drafts", "draft"}},
        {{"draft", "missing"}, {}, {"a", "shoot", "s1", "s2", "s3", "s4", "day", "d1", "d2", "d3", "d4", "b", "drafts", "draft"}},
    };
    for (const Case& c : cases) {
        deletions.clear();
        open(uniqueId(), {}, tenUploaded());
        run(ps::UnSyncSelectedFiles{c.selection});
        EXPECT_EQ(deletions, c.deletions) << c.selection.join(' ').toStdString();
        EXPECT_EQ(remoteIds(), c.left) << c.selection.join(' ').toStdString();
    }
}

TEST_F(UnsyncTest, ASecondRunOfTheSameProjectIsRefusedWhileOneRuns)
{
    open(uniqueId(), {}, tenUploaded());
    bloc->add(ps::UnSyncAllFiles{});
    run(ps::UnSyncSelectedFiles{{"a"}});
    ASSERT_TRUE(waitFor([&] { return deletions.size() == 3 && lastData() && !lastData()->isLoading; }));
    EXPECT_EQ(toasts.messages(), QStringList{"A sync of this project is already running."});
    EXPECT_EQ(deletions.front(), (QStringList{"a", "s1", "s2", "s3"})); // only the first run deleted
}

TEST_F(UnsyncTest, ThePickedPanelFollowsTheUploadedTreeAfterEachUnsync)
{
    // a is picked, the folder Shoot is picked whole, b is not picked.
    const QString projectId = uniqueId();
    const LocalObjectList raw{rawFile("a", "a.jpg"),
        rawFolder("shoot", "Shoot", {rawFile("s1", "s1.jpg"), rawFile("s2", "s2.jpg")}), rawFile("b", "b.jpg")};
    const RemoteObjectList remote{remoteFile("a", "a.jpg", "https://x/a", "C"),
        remoteFolder("shoot", "Shoot", {uploaded("s1"), uploaded("s2")}, "c"), uploaded("b")};
    open(projectId, raw, remote);
    ASSERT_EQ(idsOf(childrenOf(lastData()->cpData)), (QStringList{"a", "shoot"}));
    send(ps::OpenCpFolder{"shoot"});
    ASSERT_EQ(lastData()->cpData->id(), "shoot");

    // The panel shows the picks the uploaded tree still holds; the open picked folder stays open.
    run(ps::UnSyncSelectedFiles{{"a", "b"}});
    EXPECT_EQ(lastData()->cpData->id(), "shoot");
    send(ps::BackToParentCpFolder{});
    EXPECT_EQ(idsOf(childrenOf(lastData()->cpData)), QStringList{"shoot"});
    send(ps::OpenCpFolder{"shoot"});

    // Nothing picked is left: the open folder has gone with its picks, and the panel is at its root.
    run(ps::UnSyncAllFiles{});
    EXPECT_EQ(lastData()->cpData->id(), ps::PhotoSelectionBloc::kRootId);
    EXPECT_TRUE(childrenOf(lastData()->cpData).isEmpty());
}

} // namespace
} // namespace kv::test
