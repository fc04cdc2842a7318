/*
 * Sets up an offscreen application with the engine and runs the benchmark coroutine inside its
 * event loop. runCases() writes the outcome to a status in runBenchmark()'s frame and then quits
 * the loop, which lets runBenchmark() return it.
 */
#include "bench_app.h"

#include "core/cloud/cloud_app.h"
#include "core/platform/platform_channels.h"
#include "generated_plugin_registrant.h"
#include "kavisto/engine/engine_view_controller.h"
#include "kavisto/engine/process_memory.h"
#include "kavisto/plugins/file_storage.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace kv::bench {
namespace {

QCoro::Task<void> runCases(const char* name, std::function<QCoro::Task<void>()> cases, int* status)
{
    // Errors have to end here: runBenchmark() does not await the task, so an exception leaving it
    // would be lost and the loop would not be told to quit.
    try {
        co_await cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings());
        co_await cases();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s failed: %s\n", name, e.what());
        *status = 1;
    }
    QCoreApplication::quit();
}

} // namespace

int runBenchmark(int argc, char** argv, const char* name, std::function<QCoro::Task<void>()> cases)
{
    // The process as the host sets it up.
    configureProcessMemory();
    // Set before the application and engine exist, so that they start with these folders. The
    // directory is deleted on return.
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    plugins::setFileStorageServerPortForTesting(0);
    int status = 0;
    {
        EngineViewController view;
        RegisterGeneratedPlugins(view);
        app::installEngine(view.engine().api());
        auto task = runCases(name, std::move(cases), &status);
        QApplication::exec();
    }
    return status;
}

} // namespace kv::bench
