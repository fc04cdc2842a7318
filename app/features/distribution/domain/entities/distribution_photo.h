// One photo of a distribution as the state container and the screens hold it.
#pragma once

#include "core/utils/date_time.h"
#include "features/distribution/domain/entities/face_data.h"
#include "kavisto/channels/value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kv::distribution {

// Facts about the image ("width", "height", "originalName", "uploadedAt", "originalSize",
// "compressed"); shared between copies and compared by identity.
using PhotoMetadata = std::shared_ptr<const ValueMap>;
// The one empty map every photo without facts shares: thousands of records are read at a time.
const PhotoMetadata& noMetadata();

class DistributionPhoto {
public:
    QString id;
    // The last "/"-separated segment of the picked file's path.
    QString name;
    QString url;
    QString thumbnailUrl;
    int64_t size = 0;
    QString mimeType;
    PhotoMetadata metadata = noMetadata();
    core::DateTime uploadedAt;
    FaceDetections faceDetections;
    FaceEmbeddings faceEmbeddings;

    // The map and the lists by identity; a model equals a plain photo with equal fields.
    bool operator==(const DistributionPhoto&) const = default;
    QString toString() const;
};

size_t qHash(const DistributionPhoto& value, size_t seed = 0);

// The metadata map's text form: "{width: 4000, originalName: a.jpg, ...}".
QString metadataText(const ValueMap& metadata);
// One metadata value's text form: "4000", "a.jpg", "null".
QString metadataValueText(const Value& value);

} // namespace kv::distribution
