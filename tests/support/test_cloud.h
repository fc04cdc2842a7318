// The test program's engine and its default cloud app, started on first use and shared by
// every test after that.
#pragma once

#include "core/cloud/cloud_app.h"
#include "test_await.h"
#include "test_engine.h"

namespace kv::test {

inline void startSharedCloud()
{
    TestEngine::shared();
    if (!cloud::CloudApp::isInitialized())
        await(cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings()));
}

} // namespace kv::test
