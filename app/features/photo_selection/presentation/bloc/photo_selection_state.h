// What the photo-selection container publishes. A data state is a snapshot: its project, its
// selection and its two folders share their trees with the container's (implicitly shared
// lists), and nothing changes them once the state is out. A change of one folder copies only
// the lists along its path, so comparing two states skips every subtree they share.
#pragma once

#include "core/bloc/union.h"
#include "core/errors/failures.h"
#include "features/photo_selection/data/models/photo_selection_project_model.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kv::photo_selection {

struct PhotoSelectionInitial {
    static constexpr const char* caseName = "initial";
    bool operator==(const PhotoSelectionInitial&) const = default;
};

struct PhotoSelectionLoadInProgress {
    static constexpr const char* caseName = "loadInProgress";
    bool operator==(const PhotoSelectionLoadInProgress&) const = default;
};

struct PhotoSelectionFailed {
    static constexpr const char* caseName = "failed";
    // Equal only to itself.
    core::FailurePtr failure;
    bool operator==(const PhotoSelectionFailed&) const = default;
    void describe(core::TextForm& f) const { f.field("failure", failure); }
};

struct PhotoSelectionData {
    static constexpr const char* caseName = "data";
    bool isDropZoneEntered = false;
    PhotoSelectionProjectModel project;
    QStringList selectedFileIds;
    // Some operation runs; the label says what the latest one does.
    bool isLoading = false;
    std::optional<QString> loadingLabel;
    bool exporting = false;
    std::optional<bool> exportSuccess;
    // 0 to 1 while an operation reports its progress.
    std::optional<double> progress;
    // The raw folder on show and the customer-picked folder on show.
    std::optional<LocalObjectEntity> rawData;
    std::optional<LocalObjectEntity> cpData;
    std::optional<QString> estimatedTimeRemaining;
    std::optional<int> totalFilesToCompress;
    std::optional<int> compressedFiles;
    std::optional<int> totalFilesToUpload;
    std::optional<int> uploadedFiles;
    std::optional<int> skippedFiles;
    std::optional<QString> currentFileBeingProcessed;

    bool operator==(const PhotoSelectionData&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("isDropZoneEntered", isDropZoneEntered)
            .field("project", project)
            .field("selectedFileIds", selectedFileIds)
            .field("isLoading", isLoading)
            .field("loadingLabel", loadingLabel)
            .field("exporting", exporting)
            .field("exportSuccess", exportSuccess)
            .field("progress", progress)
            .field("rawData", rawData)
            .field("cpData", cpData)
            .field("estimatedTimeRemaining", estimatedTimeRemaining)
            .field("totalFilesToCompress", totalFilesToCompress)
            .field("compressedFiles", compressedFiles)
            .field("totalFilesToUpload", totalFilesToUpload)
            .field("uploadedFiles", uploadedFiles)
            .field("skippedFiles", skippedFiles)
            .field("currentFileBeingProcessed", currentFileBeingProcessed);
    }
};

using PhotoSelectionState
    = std::variant<PhotoSelectionInitial, PhotoSelectionLoadInProgress, PhotoSelectionFailed, PhotoSelectionData>;

} // namespace kv::photo_selection

template <>
inline constexpr const char* kv::core::unionName<kv::photo_selection::PhotoSelectionState> = "PhotoSelectionState";
