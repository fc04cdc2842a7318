// What the distribution tab and the photo-selection hand-over ask of a distribution container.
#pragma once

#include "core/bloc/union.h"
#include "core/utils/completer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace kv::distribution {

// A file an upload run did not store, and why, as the user reads it.
struct FailedPhoto {
    // The file's name: its path after the last "/".
    QString name;
    QString problem;
    bool operator==(const FailedPhoto&) const = default;
};

// How an upload run ended: photos stored and files that were not (missing files among them).
struct UploadRunCounts {
    int stored = 0;
    int failed = 0;
    // The files not stored that the run looked at, in the order it met them.
    QList<FailedPhoto> failures;
    bool operator==(const UploadRunCounts&) const = default;
};

// Completed once when the run of an UploadPhotos event ends, whatever happened to it (also
// when the container closed meanwhile, or ignored the event).
using UploadRunHandle = core::Completer<UploadRunCounts>;

namespace distribution_event {

struct LoadDistribution {
    static constexpr const char* caseName = "loadDistribution";
    QString projectId;
    bool operator==(const LoadDistribution&) const = default;
    void describe(core::TextForm& f) const { f.field("projectId", projectId); }
};

struct UpdateDistributionInfo {
    static constexpr const char* caseName = "updateDistributionInfo";
    QString name;
    // None keeps the stored description.
    std::optional<QString> description;
    bool operator==(const UpdateDistributionInfo&) const = default;
    void describe(core::TextForm& f) const { f.field("name", name).field("description", description); }
};

struct UploadPhotos {
    static constexpr const char* caseName = "uploadPhotos";
    QStringList filePaths;
    std::shared_ptr<UploadRunHandle> run;
    bool operator==(const UploadPhotos&) const = default;
    void describe(core::TextForm& f) const { f.field("filePaths", filePaths); }
};

struct DeletePhoto {
    static constexpr const char* caseName = "deletePhoto";
    QString photoId;
    bool operator==(const DeletePhoto&) const = default;
    void describe(core::TextForm& f) const { f.field("photoId", photoId); }
};

struct DeleteSelectedPhotos {
    static constexpr const char* caseName = "deleteSelectedPhotos";
    QStringList photoIds;
    bool operator==(const DeleteSelectedPhotos&) const = default;
    void describe(core::TextForm& f) const { f.field("photoIds", photoIds); }
};

struct PublishDistribution {
    static constexpr const char* caseName = "publishDistribution";
    bool operator==(const PublishDistribution&) const = default;
};

struct UnpublishDistribution {
    static constexpr const char* caseName = "unpublishDistribution";
    bool operator==(const UnpublishDistribution&) const = default;
};

struct TogglePhotoSelection {
    static constexpr const char* caseName = "togglePhotoSelection";
    QString photoId;
    bool operator==(const TogglePhotoSelection&) const = default;
    void describe(core::TextForm& f) const { f.field("photoId", photoId); }
};

struct ClearPhotoSelection {
    static constexpr const char* caseName = "clearPhotoSelection";
    bool operator==(const ClearPhotoSelection&) const = default;
};

struct UpdateDistributionUrl {
    static constexpr const char* caseName = "updateDistributionUrl";
    bool operator==(const UpdateDistributionUrl&) const = default;
};

} // namespace distribution_event

using DistributionEvent =
    std::variant<distribution_event::LoadDistribution, distribution_event::UpdateDistributionInfo,
                 distribution_event::UploadPhotos, distribution_event::DeletePhoto,
                 distribution_event::DeleteSelectedPhotos, distribution_event::PublishDistribution,
                 distribution_event::UnpublishDistribution, distribution_event::TogglePhotoSelection,
                 distribution_event::ClearPhotoSelection, distribution_event::UpdateDistributionUrl>;

} // namespace kv::distribution

template <>
inline constexpr const char* kv::core::unionName<kv::distribution::DistributionEvent> = "DistributionEvent";
