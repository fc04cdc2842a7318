#include "core/utils/self_owned_run.h"

#include <QMetaObject>

namespace kv::core {

void SelfOwnedRun::startLater()
{
    QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
}

} // namespace kv::core
