// The uploaded files a selection of the raw panel takes: what an un-sync of the selection
// deletes and what its question counts.
#pragma once

#include "features/photo_selection/data/models/remote_object_model.h"

#include <QHash>
#include <QStringList>

namespace kv::photo_selection::remote_tree {

// The uploaded files among the nodes the ids name and everything below them, in the order met,
// each once; ids that name no node are skipped.
RemoteObjectList selectedUploadedFiles(const QHash<QString, RemoteObjectEntity>& lookup, const QStringList& ids);

} // namespace kv::photo_selection::remote_tree
