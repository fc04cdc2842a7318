// The application library's entry, called once by the engine.
#include "main.h"

#include "container/injection_container.h"
#include "app_routes/kavisto.h"
#include "core/cloud/cloud_app.h"
#include "core/cloud/cloud_exception.h"
#include "core/di/service_locator.h"
#include "core/images/vips_runtime.h"
#include "core/logging/log_categories.h"
#include "core/platform/platform_channels.h"
#include "core/services/active_upload_tasks.h"
#include "core/services/local_storage_service.h"
#include "core/services/network/network_connectivity_service.h"
#include "core/utils/stale_temporary_folders.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/channels/standard_codec.h"
#include "kavisto/engine/engine_api.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent>

namespace kv::app {

using kv::core::NetworkConnectivityService;
using kv::core::sl;

namespace {

constexpr const char* kLifecycleChannel = "kavisto/lifecycle";

// Without a root widget the view has no parent and opens as a window of its own. With a root that
// has no layout, it is a child that nothing resizes along with the root.
void showKavisto()
{
    QWidget* root = rootWidget();
    auto* view = new kv::core::Kavisto(root);
    if (root && root->layout())
        root->layout()->addWidget(view);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    view->show();
}

void showFatalError(const QString& error)
{
    qCCritical(lcApp).noquote() << "Start-up failed:" << error;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kavisto"),
                    QStringLiteral("Kavisto could not start."), QMessageBox::Ok, rootWidget());
    box.setInformativeText(error);
    // Runs an event loop of its own, so the exit below comes only after the user has closed the
    // box.
    box.exec();
    QCoreApplication::exit(1);
}

// Takes the pointer by value: the coroutine's frame then keeps the service alive while it is
// suspended, even if the registry is emptied meanwhile. The caller drops the task, so errors are
// caught and logged here, where they leave the rest of the start untouched.
QCoro::Task<void> startNetworkConnectivity(std::shared_ptr<NetworkConnectivityService> service)
{
    try {
        auto starting = service->start();
        co_await std::move(starting);
    } catch (const std::exception& e) {
        qCWarning(lcApp).noquote() << "Connectivity watching failed to start:" << e.what();
    }
}

// The engine answered the start's call with its own end: the program is closing, nobody to tell.
bool endedWithTheEngine(const std::exception& error)
{
    // The cast of a pointer gives null for other exception types instead of throwing, so those
    // answer false and are reported as real failures.
    const auto* cloud = dynamic_cast<const kv::cloud::CloudException*>(&error);
    return cloud && cloud->code() == kv::error_code::engineEnded;
}

void startSweepingTemporaryFolders()
{
    // The start time and the folder path are read on the calling thread, and the job works on its
    // own copies. Dropping the returned future neither waits for the job nor cancels it.
    const QDateTime startedAt = kv::core::processStartTime();
    (void)QtConcurrent::run([temporary = QDir::tempPath(), startedAt] {
        for (const QString& folder : kv::core::sweepStaleTemporaryFolders(temporary, startedAt))
            qCInfo(lcApp).noquote() << "🧹 Removed a temporary folder of an earlier run:" << folder;
    });
}

// Gives the life-cycle handler a task it can drop: an error that gets this far ends in the log, as
// nobody awaits the result.
QCoro::Task<void> disposeOnTermination()
{
    try {
        auto disposing = disposeServices();
        co_await std::move(disposing);
    } catch (const std::exception& e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error disposing services on app termination: ") + QString::fromUtf8(e.what());
    }
}

void startImageLibrary()
{
    try {
        kv::core::images::ensureVipsStarted();
    } catch (const std::exception& error) {
        // Every image job then reports it; the rest of the program works.
        qCCritical(lcApp).noquote() << error.what();
    }
}

} // namespace

StartupSteps StartupSteps::defaults()
{
    StartupSteps steps;
    // The deployment settings are read when the step runs, not when the steps are put together. An
    // exception from reading them is thus raised inside runMain()'s try block and reported like a
    // failed cloud start.
    steps.initializeCloud = [] { return kv::cloud::CloudApp::initializeApp(kv::cloud::CloudOptions::fromDeploymentSettings()); };
    steps.sweepTemporaryFolders = startSweepingTemporaryFolders;
    steps.restrictProjectFolders = [] { kv::core::LocalStorageService::restrictProjectFolders(); };
    steps.registerServices = [] { kv::container::init(); };
    steps.showRootView = showKavisto;
    steps.reportFatalError = showFatalError;
    return steps;
}

// Takes the steps by value because the coroutine can suspend in the cloud start and go on after
// the caller's temporary is gone. The order matters: the folder steps wait for the cloud start,
// and the connectivity service can be fetched only once the registry is filled.
QCoro::Task<bool> runMain(StartupSteps steps)
{
    try {
        auto initializing = steps.initializeCloud();
        co_await std::move(initializing);
    } catch (const std::exception& e) {
        // Checked before the general report, so a program that is already closing shows no error
        // box.
        if (endedWithTheEngine(e)) {
            qCInfo(lcApp).noquote() << "Start-up stopped: the program closed first";
            co_return false;
        }
        // Nothing is registered and no view is shown; the user must still learn why.
        steps.reportFatalError(QString::fromUtf8(e.what()));
        co_return false;
    }
    // Only now: a second start on a profile in use must not take the running one's folders.
    if (steps.sweepTemporaryFolders)
        steps.sweepTemporaryFolders();
    // Like the sweep, this step may be left empty. The other steps are called without a check, so
    // whoever replaces them must supply a function.
    if (steps.restrictProjectFolders)
        steps.restrictProjectFolders();
    steps.registerServices();
    // The first probe finishes later, interleaved with the first frames.
    startNetworkConnectivity(sl.getShared<NetworkConnectivityService>());
    // Comes before the root view, so life-cycle messages are already handled when the view
    // appears.
    setupAppDisposal();
    steps.showRootView();
    co_return true;
}

void didChangeAppLifecycleState(const QString& state)
{
    // Takes the text after the last dot: "AppLifecycleState.paused" gives "paused", and a plain
    // "paused" has no dot and stays whole. A name that matches no branch is ignored.
    const QString name = state.section(QLatin1Char('.'), -1);
    if (name == QLatin1String("detached")) {
        // The one state that changes anything; the others only log. The dropped task runs at once
        // up to its first suspension, and the rest follows from the event loop after this function
        // has returned.
        disposeOnTermination();
    } else if (name == QLatin1String("resumed")) {
        qCInfo(lcApp).noquote() << QStringLiteral("📱 App resumed - resuming operations");
    } else if (name == QLatin1String("inactive")) {
        qCInfo(lcApp).noquote() << QStringLiteral("📱 App inactive - reducing resource usage");
    } else if (name == QLatin1String("hidden")) {
        qCInfo(lcApp).noquote() << QStringLiteral("📱 App hidden - keeping uploads active in background");
    } else if (name == QLatin1String("paused")) {
        qCInfo(lcApp).noquote() << QStringLiteral("📱 App paused - allowing uploads to continue in background");
        // The count serves the log line alone, so a failure to read it is noted here and goes no
        // further.
        try {
            qCInfo(lcApp).noquote() << QStringLiteral("Active upload tasks: %1").arg(kv::core::ActiveUploadTasks::count());
        } catch (const std::exception& e) {
            qCInfo(lcApp).noquote() << QStringLiteral("Could not check active upload tasks: ") + QString::fromUtf8(e.what());
        }
    }
}

void setupAppDisposal()
{
    appMessenger().setMessageHandler(QString::fromLatin1(kLifecycleChannel),
                                     [](const QByteArray& message, BinaryMessenger::Reply reply) {
                                         try {
                                             const Value value = StandardCodec::instance().decode(message);
                                             // A message that decodes to something other than text
                                             // is passed over without a log entry.
                                             if (value.isString())
                                                 didChangeAppLifecycleState(value.toString());
                                         } catch (const std::exception& e) {
                                             qCWarning(lcApp).noquote() << "Unreadable life-cycle message:" << e.what();
                                         }
                                         // The empty reply also follows an unreadable or ignored
                                         // message. After "detached" it does not wait for a
                                         // disposal that is still suspended.
                                         reply({});
                                     });
}

QCoro::Task<void> disposeServices()
{
    try {
        // The check lets this run when no service has been registered, where there is nothing to
        // dispose.
        if (sl.isRegistered<NetworkConnectivityService>()) {
            // This pointer keeps the service alive across the wait below. The registry is emptied
            // only after the service has finished disposing.
            const auto service = sl.getShared<NetworkConnectivityService>();
            auto disposing = service->dispose();
            co_await std::move(disposing);
        }
        sl.reset();
    } catch (const std::exception& e) {
        qCWarning(lcApp).noquote() << QStringLiteral("Error disposing services: ") + QString::fromUtf8(e.what());
    }
}

} // namespace kv::app

// C linkage keeps the name unmangled and the default visibility exports it, so it can be looked up
// by name in the built library.
extern "C" __attribute__((visibility("default"))) int kavisto_app_main(const KvEngineApi* api)
{
    // The null test must come first, as the version is read through the pointer. The version has
    // to be equal: a newer engine is turned away just like an older one.
    if (!api || api->version != KV_ENGINE_API_VERSION)
        return 2;
    kv::app::installEngine(api);
    kv::app::startImageLibrary();
    // Runs on by itself; a failed start reports the error and ends the application.
    kv::app::runMain(kv::app::StartupSteps::defaults());
    // Zero says that the start was set going, not that it succeeded: runMain() may still be
    // waiting for the cloud at this point.
    return 0;
}
