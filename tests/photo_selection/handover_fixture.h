// The customer-picked panel over the real photo-selection container and store, with the
// registry's album and distribution rows, hand-over waits on a virtual clock, and a record of
// every snack bar and progress map.
#pragma once

#include "container/injection_container.h"
#include "core/bloc/bloc_provider.h"
#include "core/di/service_locator.h"
#include "core/services/performance_settings_service.h"
#include "core/theme/app_theme.h"
#include "features/digital_album/data/datasources/digital_album_remote_datasource.h"
#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"
#include "features/photo_selection/presentation/widgets/handover/handover_progress_dialog.h"
#include "core/utils/run_progress.h"
#include "features/photo_selection/presentation/widgets/handover/picked_handover.h"
#include "kavisto/plugins/file_storage.h"
#include "photo_selection_bloc_fixture.h"
#include "test_window.h"
#include "virtual_clock.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::test {

namespace handover = photo_selection::handover;

// A picture of the given size in the given format.
inline QByteArray pictureOf(QSize size, const char* format = "JPEG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// What the progress dialog showed for one map.
struct DialogLines {
    QString status;
    QString progress;
    QString totals;
    QString outcome;
    QString ring;
};

struct ShownSnackBar {
    QString text;
    QString colour; // "#rrggbb" of its background
};

class HandOverTest : public PhotoSelectionBlocTest {
protected:
    static void SetUpTestSuite()
    {
        plugins::setFileStorageServerPortForTesting(0);
        PhotoSelectionBlocTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        PhotoSelectionBlocTest::SetUp();
        core::sl.reset();
        container::init();
        window = windowProviding(bloc);
        section = new photo_selection::CustomerPickedFilesSection(window.get());
        window->layout()->addWidget(section);
        window->resize(1200, 800);
        window->installEventFilter(&snackBars);
        window->show();
        handOver = section->findChild<handover::PickedHandOver*>();
        handOver->setSleep(clock.sleep());
        QObject::connect(handOver, &handover::PickedHandOver::progressed, window.get(),
                         [this](const core::RunProgress& progress) {
                             maps.push_back(progress);
                             if (auto* dialog = progressDialog())
                                 lines.push_back({dialog->statusText(), dialog->progressLine(), dialog->totalsLine(),
                                                  dialog->outcomeLine(), dialog->ringText()});
                         });
    }
    void TearDown() override
    {
        window.reset();
        // Runs whose panel went end at their next wait; time limits of calls that ended still wait too.
        clock.drain();
        EXPECT_TRUE(settle());
        clock.drain();
        core::sl.reset();
        if (customSettings)
            await(core::PerformanceSettingsService::instance().resetToDefault());
        PhotoSelectionBlocTest::TearDown();
    }

    void useBatchSize(int size)
    {
        auto& settings = core::PerformanceSettingsService::instance();
        core::PerformanceSettings custom;
        custom.performanceMode = core::PerformanceMode::Custom;
        custom.batchSize = size;
        await(settings.saveSettings(custom));
        await(settings.savePerformanceMode(core::PerformanceMode::Custom));
        customSettings = true;
    }

    // A picked file: a raw node at `path` with an uploaded twin that the client marked.
    struct Pick {
        LocalObjectEntity raw;
        RemoteObjectEntity remote;
    };
    static Pick pick(const QString& path)
    {
        const QString id = uniqueId();
        return {rawFile(id, QFileInfo(path).fileName(), path), remoteFile(id, QFileInfo(path).fileName(), QStringLiteral("http://127.0.0.1/x"), QStringLiteral("C"))};
    }
    // Opens the project with these picks at the top level.
    void openWithPicks(const QString& projectId, const std::vector<Pick>& picks)
    {
        LocalObjectList raw;
        RemoteObjectList remote;
        for (const Pick& p : picks) {
            raw << p.raw;
            remote << p.remote;
        }
        open(projectId, raw, remote);
    }

    // The newest: an earlier run's may still be closing.
    handover::HandOverProgressDialog* progressDialog() const
    {
        const auto dialogs = window->findChildren<handover::HandOverProgressDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    QStringList statuses() const
    {
        QStringList list;
        for (const core::RunProgress& p : maps)
            list << p.status;
        return list;
    }

    // Lets the run's pauses pass on the clock, one at a time as each is asked for, until `done`.
    // Time limits (much longer than any pause) never come due this way.
    bool passPausesUntil(const std::function<bool()>& done,
                         std::vector<std::chrono::milliseconds> pauses = {std::chrono::milliseconds(100),
                                                                          std::chrono::seconds(4)})
    {
        size_t passed = 0;
        return waitFor([&] {
            if (done())
                return true;
            const auto asked = size_t(std::count_if(clock.waits().begin(), clock.waits().end(), [&](auto wait) {
                return std::find(pauses.begin(), pauses.end(), wait) != pauses.end();
            }));
            if (asked > passed) {
                ++passed;
                clock.advance();
            }
            return false;
        });
    }

    class SnackBarRecorder : public QObject {
    public:
        std::vector<ShownSnackBar> shown;
        QStringList texts() const
        {
            QStringList list;
            for (const auto& bar : shown)
                list << bar.text;
            return list;
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::ChildPolished) {
                auto* child = static_cast<QChildEvent*>(event)->child();
                if (child->objectName() == QLatin1String("snackBar")) {
                    const auto* label = child->findChild<QLabel*>(QStringLiteral("snackBarMessage"));
                    const QString style = static_cast<QWidget*>(child)->styleSheet();
                    const qsizetype at = style.indexOf(QLatin1Char('#'), style.indexOf(QLatin1String("background-color")));
                    shown.push_back({label ? label->text() : QString(), style.mid(at, 7)});
                }
            }
            return QObject::eventFilter(watched, event);
        }
    };

    VirtualClock clock;
    std::unique_ptr<QWidget> window;
    photo_selection::CustomerPickedFilesSection* section = nullptr;
    handover::PickedHandOver* handOver = nullptr;
    std::vector<core::RunProgress> maps;
    std::vector<DialogLines> lines;
    SnackBarRecorder snackBars;
    bool customSettings = false;
};

} // namespace kv::test
