// Which local files a hand-over of the picks takes: every file below the picked folder on show,
// and of those only what may leave the machine.
#pragma once

#include "features/photo_selection/presentation/bloc/photo_selection_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::photo_selection::handover {

// The local paths of every file below `folder` (not the folder itself), depth first in list
// order. A folder without a child list adds nothing.
QStringList collectPickedPaths(const std::optional<LocalObjectEntity>& folder);

// The picked paths and the project of the panel's state; none and "" outside a data state.
struct PickedFiles {
    QStringList paths;
    QString projectId;
};
PickedFiles pickedFilesOf(const PhotoSelectionState& state);

struct FilteredPaths {
    QStringList kept;
    // Existing paths whose real place is outside the project's folder: the client's web page
    // writes the document, so its paths are not trusted to stay there.
    QStringList outside;
};

// For the distribution: keeps, in order, each path that names a regular file of at most
// core::kMaxPictureFileBytes with a .jpg, .jpeg, .png or .webp name in any letter case, lies inside `projectFolder` once
// links are resolved, and was not kept before. Blocks: run it on a worker thread.
FilteredPaths filterDistributionPaths(const QStringList& paths, const QString& projectFolder);

// For an album: drops only the paths that exist and lie outside `projectFolder`; missing paths
// and folders stay, for the run to count as failed. Blocks: run it on a worker thread.
FilteredPaths dropPathsOutsideProject(const QStringList& paths, const QString& projectFolder);

} // namespace kv::photo_selection::handover
