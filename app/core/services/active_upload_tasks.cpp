/*
 * Holds the one process-wide table, created empty on first use and handed out by reference.
 */
#include "core/services/active_upload_tasks.h"

#include "core/cloud/storage.h"

namespace kv::core {

QHash<QString, std::shared_ptr<kv::cloud::UploadTask>>& ActiveUploadTasks::table()
{
    static QHash<QString, std::shared_ptr<kv::cloud::UploadTask>> tasks;
    return tasks;
}

} // namespace kv::core
