// Start-up and shutdown of the application library.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace kv::app {

// The steps of main() that tests replace; the defaults are the real ones.
struct StartupSteps {
    // Initialises the default cloud app with the deployment's options (the only awaited step).
    std::function<QCoro::Task<void>()> initializeCloud;
    // Runs once the cloud start holds this profile's lock: removes what killed runs left in the
    // temporary folder. Not awaited.
    std::function<void()> sweepTemporaryFolders;
    // Runs with the sweep: sets the project folders that older versions left open to others to
    // their owner alone. Not awaited.
    std::function<void()> restrictProjectFolders;
    // Fills the registry.
    std::function<void()> registerServices;
    // Builds and shows the root view.
    std::function<void()> showRootView;
    // The start failed: tell the user and end the application with a non-zero status.
    std::function<void(const QString& error)> reportFatalError;

    static StartupSteps defaults();
};

// Cloud, sweep of stale temporary folders and narrowing of the project folders (started, not
// awaited), registry, connectivity (started, not awaited), life-cycle observer, root view.
// Answers false when the start failed (after reporting the error).
QCoro::Task<bool> runMain(StartupSteps steps);

// Reacts to one life-cycle state text ("AppLifecycleState.paused" or just "paused").
void didChangeAppLifecycleState(const QString& state);

// Listens to the engine's life-cycle messages; installed once by runMain().
void setupAppDisposal();

// Disposes the connectivity service and empties the registry; logs and swallows every error.
QCoro::Task<void> disposeServices();

} // namespace kv::app
