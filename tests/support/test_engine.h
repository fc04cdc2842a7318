// An engine with its view and all thirteen plug-ins, installed as the application's engine, so
// application code under test reaches the real plug-ins.
#pragma once

#include "kavisto/engine/engine_view_controller.h"

#include <memory>

namespace kv::test {

class TestEngine {
public:
    // Registers the plug-ins and installs this engine for the application side.
    TestEngine();
    ~TestEngine();
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    // One engine for the whole test program, made on first use and ended before QApplication.
    static TestEngine& shared();

    Engine& engine() { return m_view->engine(); }
    EngineViewController& view() { return *m_view; }
    // The plug-ins' side, for tests that play a plug-in or watch what the application sends.
    BinaryMessenger& platformMessenger() { return engine().platformMessenger(); }

private:
    std::unique_ptr<EngineViewController> m_view;
    const KvEngineApi* m_previous;
};

// Ends the shared engine, if one was made (called by the test main before QApplication ends).
void destroySharedTestEngine();

} // namespace kv::test
