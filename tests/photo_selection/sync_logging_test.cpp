// What a Sync All prints: with the default rules only the lines a user needs, and the per-file
// lines once their category's debug output is turned on.
#include "core/services/performance_settings_service.h"
#include "photo_selection_bloc_fixture.h"
#include "log_capture.h"
#include "virtual_clock.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>

#include <algorithm>
#include <vector>

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class SyncLoggingTest : public PhotoSelectionBlocTest {
protected:
    static constexpr int kPhotos = 6;

    void SetUp() override
    {
        blocSleep = clock.sleep();
        PhotoSelectionBlocTest::SetUp();
        await(core::PerformanceSettingsService::instance().resetToDefault());
        // Each upload takes a second of the container's clock.
        repository->onUpload = [this](const QList<ps::RawUploadFile>&) -> core::FailurePtr {
            now += 1s;
            return nullptr;
        };
    }
    void TearDown() override
    {
        clock.drain();
        await(core::PerformanceSettingsService::instance().resetToDefault());
        PhotoSelectionBlocTest::TearDown();
    }

    // A project of a few photos, none of them synced yet, open in the container; answers its id.
    QString openProjectOfPhotos(int photos = kPhotos)
    {
        const QString projectId = uniqueId();
        LocalObjectList raw;
        for (int i = 0; i < photos; ++i) {
            QImage image(1600, 1000, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 50, 200, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 95);
            const QString name = QStringLiteral("photo_%1.jpg").arg(i);
            raw << rawFile(QString::number(i), name, projectFile(projectId, name, bytes));
        }
        open(projectId, raw);
        return projectId;
    }
    // Runs a Sync All to its end; each new short wait (a throttle, a back-off, the queue's quiet
    // delay) ends at once, so no time limit of a running step is reached.
    void syncAll(int photos = kPhotos)
    {
        runToEnd(ps::SyncAllFiles{});
        EXPECT_EQ(lastData()->project.remoteFiles().size(), photos);
    }
    void runToEnd(ps::PhotoSelectionEvent event)
    {
        const size_t before = seen.size();
        size_t wokenUpTo = 0;
        bloc->add(std::move(event));
        ASSERT_TRUE(waitFor([&] {
            if (clock.waits().size() > wokenUpTo && clock.waits().back() < 10s) {
                wokenUpTo = clock.waits().size();
                clock.advance();
            }
            const Data* data = seen.size() > before ? lastData() : nullptr;
            return data && !data->isLoading;
        }));
    }

    VirtualClock clock;
};

TEST_F(SyncLoggingTest, ByDefaultASyncAllPrintsNoPerFileOrPerLookupLine)
{
    openProjectOfPhotos();
    const LogCapture log;
    syncAll();

    EXPECT_EQ(LogCapture::count(QtDebugMsg), 0);
    // The run's own lines stay.
    EXPECT_TRUE(LogCapture::has(QtInfoMsg, "kavisto.settings", "🧪 Testing Performance Settings..."));
    EXPECT_TRUE(LogCapture::has(QtInfoMsg, "kavisto.settings", "🧪 Test results:"));
    EXPECT_EQ(LogCapture::count(QtWarningMsg) + LogCapture::count(QtCriticalMsg), 0);
    // One line when the run starts and one when it ends, none per file.
    EXPECT_EQ(LogCapture::texts(QtInfoMsg, "kavisto.sync"),
        (QStringList{"🔄 Sync All started: 6 files", "✅ Sync All ended: 6 files, 6 synced, 0 failed, 6.0 s"}));
}

TEST_F(SyncLoggingTest, ByDefaultASyncAllOfTwiceThePhotosPrintsAsManyLines)
{
    std::vector<size_t> printed;
    for (int photos : {kPhotos, 2 * kPhotos}) {
        openProjectOfPhotos(photos);
        const LogCapture log;
        syncAll(photos);
        printed.push_back(LogCapture::lines().size());
    }
    EXPECT_EQ(printed[0], printed[1]) << "a line per file or per lookup is back";
}

TEST_F(SyncLoggingTest, TurningOnTheSyncCategoryShowsItsPerFileLines)
{
    openProjectOfPhotos();
    const LogCapture log;
    QLoggingCategory::setFilterRules(QStringLiteral("kavisto.sync.debug=true"));
    syncAll();

    EXPECT_TRUE(LogCapture::has(QtDebugMsg, "kavisto.sync", "Upsert queue: 1 waiting"));
    EXPECT_TRUE(LogCapture::has(QtDebugMsg, "kavisto.sync", "✅ flush complete"));
    // Only the category asked for.
    EXPECT_FALSE(LogCapture::has(QtDebugMsg, "kavisto.settings", "🔧"));
}

TEST_F(SyncLoggingTest, ASyncSelectedTellsItsStartAndItsEndWithTheFilesThatFailed)
{
    const QString projectId = openProjectOfPhotos();
    ASSERT_TRUE(QFile::remove(projectFolder(projectId) + QStringLiteral("photo_1.jpg")));
    const LogCapture log;
    runToEnd(ps::SyncSelectedFiles{{"0", "1"}});

    EXPECT_EQ(LogCapture::texts(QtInfoMsg, "kavisto.sync"),
        (QStringList{"🔄 Sync Selected started: 2 files", "⚠️ Sync Selected ended: 2 files, 1 synced, 1 failed, 1.0 s"}));
}

} // namespace
} // namespace kv::test
