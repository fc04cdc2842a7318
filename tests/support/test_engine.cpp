/*
 * Installs an engine with its plug-ins as the application's, remembering the one it displaces for
 * the destructor to put back; a lazily made instance is shared.
 */
#include "test_engine.h"

#include "core/platform/platform_channels.h"
#include "generated_plugin_registrant.h"

namespace kv::test {

namespace {

std::unique_ptr<TestEngine>& sharedEngine()
{
    static std::unique_ptr<TestEngine> engine;
    return engine;
}

} // namespace

TestEngine::TestEngine() : m_view(std::make_unique<EngineViewController>()), m_previous(app::installedEngine())
{
    RegisterGeneratedPlugins(*m_view);
    app::installEngine(engine().api());
}

TestEngine::~TestEngine()
{
    // Engines nest: the one installed before this one is installed again.
    if (app::installedEngine() == engine().api())
        app::installEngine(m_previous);
}

TestEngine& TestEngine::shared()
{
    auto& engine = sharedEngine();
    if (!engine)
        engine = std::make_unique<TestEngine>();
    return *engine;
}

void destroySharedTestEngine()
{
    // Leaves the holder null, so static destruction after main has no engine left to end, and a
    // later shared() would build a new one.
    sharedEngine().reset();
}

} // namespace kv::test
