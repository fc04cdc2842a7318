// The platform's standard folders; each answer is an existing folder's absolute path.
#pragma once

#include <QCoroTask>
#include <QString>

namespace kv::app {

// A folder that cannot be found or made throws PlatformException.
class StandardDirectories {
public:
    static QCoro::Task<QString> temporaryDirectory();
    static QCoro::Task<QString> documentsDirectory();
};

} // namespace kv::app
