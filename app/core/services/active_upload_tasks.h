// The storage uploads of the distribution feature that are in flight, by photo id, for the
// whole process. Read when the application is paused.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace kv::cloud {
class UploadTask;
}

namespace kv::core {

class ActiveUploadTasks {
public:
    static QHash<QString, std::shared_ptr<kv::cloud::UploadTask>>& table();
    static int count() { return int(table().size()); }
};

} // namespace kv::core
