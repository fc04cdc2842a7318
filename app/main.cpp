// The application library's entry, called once by the engine.
#include "core/platform/platform_channels.h"

#include "kavisto/engine/engine_api.h"

#include <QLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int kavisto_app_main(const KvEngineApi* api)
{
    if (!api || api->version != KV_ENGINE_API_VERSION)
        return 2;
    kv::app::installEngine(api);
    if (QWidget* root = kv::app::rootWidget(); root && root->layout())
        root->layout()->addWidget(new QWidget(root));
    return 0;
}
