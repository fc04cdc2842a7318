// A photo record of the "distributions" document: the map form of a DistributionPhoto.
#pragma once

#include "features/distribution/domain/entities/distribution_photo.h"

#include <string>

namespace kv::distribution {

class DistributionPhotoModel : public DistributionPhoto {
public:
    DistributionPhotoModel() = default;
    explicit DistributionPhotoModel(DistributionPhoto photo) : DistributionPhoto(std::move(photo)) {}

    // Strict: every key but the face lists present with its own kind ("size" an integer).
    // Throws std::invalid_argument naming the first key that failed.
    static DistributionPhotoModel fromMap(const ValueMap& map);
    // "id", "name", "url", "thumbnailUrl", "size", "mimeType", "metadata", "uploadedAt",
    // "faceDetections", "faceEmbeddings"; a face list that is none is null.
    ValueMap toMap() const;
    std::string toJson() const;
};

} // namespace kv::distribution
