// What a distribution container publishes. Every state is published, equal to the last or not.
#pragma once

#include "core/bloc/union.h"
#include "features/distribution/domain/entities/distribution_entity.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace kv::distribution {

namespace distribution_state {

struct DistributionInitial {
    static constexpr const char* caseName = "initial";
    bool operator==(const DistributionInitial&) const = default;
};

struct DistributionLoading {
    static constexpr const char* caseName = "loading";
    bool operator==(const DistributionLoading&) const = default;
};

struct DistributionLoaded {
    static constexpr const char* caseName = "loaded";
    DistributionEntity distribution;
    // Also set while photos are deleted.
    bool isUploading = false;
    double uploadProgress = 0.0;
    // Photo ids in the order they were selected.
    QStringList selectedPhotos;
    // What the page tells once about this state (photos whose deletion failed); not part of the
    // state's facts.
    std::optional<QString> notice;

    struct Replacements {
        std::optional<DistributionEntity> distribution;
        std::optional<bool> isUploading;
        std::optional<double> uploadProgress;
        std::optional<QStringList> selectedPhotos;
    };
    // Keeps every field not given; the notice is never copied.
    DistributionLoaded copyWith(const Replacements& r) const
    {
        return DistributionLoaded{r.distribution.value_or(distribution), r.isUploading.value_or(isUploading),
                                  r.uploadProgress.value_or(uploadProgress), r.selectedPhotos.value_or(selectedPhotos),
                                  std::nullopt};
    }

    bool operator==(const DistributionLoaded&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("distribution", distribution)
            .field("isUploading", isUploading)
            .field("uploadProgress", uploadProgress)
            .field("selectedPhotos", selectedPhotos);
    }
};

struct DistributionError {
    static constexpr const char* caseName = "error";
    QString message;
    bool operator==(const DistributionError&) const = default;
    void describe(core::TextForm& f) const { f.field("message", message); }
};

} // namespace distribution_state

using DistributionState =
    std::variant<distribution_state::DistributionInitial, distribution_state::DistributionLoading,
                 distribution_state::DistributionLoaded, distribution_state::DistributionError>;

} // namespace kv::distribution

template <>
inline constexpr const char* kv::core::unionName<kv::distribution::DistributionState> = "DistributionState";
