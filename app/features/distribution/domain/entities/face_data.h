// The faces found in one photo: a box per face and a vector per face, stored in the photo's
// record. Reading them is lenient: the face service's answers vary, and a missing number is 0.
#pragma once

#include "kavisto/channels/value.h"

#include <QList>
#include <QString>

#include <memory>

namespace kv::distribution {

struct FaceDetection {
    QString faceId;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double confidence = 0;

    // A missing or null "face_id" is empty, a missing or null number 0.0; integers count as
    // reals. Any other kind throws std::invalid_argument.
    static FaceDetection fromJson(const ValueMap& map);
    // "face_id", "x", "y", "width", "height", "confidence"; numbers as reals.
    ValueMap toJson() const;
    QString toString() const;

    // Numerically, so a NaN never equals anything.
    bool operator==(const FaceDetection&) const = default;
};

// The vector is shared between copies and compared by identity.
using Embedding = std::shared_ptr<const QList<double>>;

struct FaceEmbedding {
    QString faceId;
    Embedding embedding = std::make_shared<const QList<double>>();
    double confidence = 0;

    // A missing or null "embedding" is empty; each element must be a real (an integer throws).
    static FaceEmbedding fromJson(const ValueMap& map);
    ValueMap toJson() const;
    // "FaceEmbedding(faceId: f, embedding: 128D, confidence: 0.9)"
    QString toString() const;

    bool operator==(const FaceEmbedding&) const = default;
};

// Null stands for none: no face recognition result. An empty list: the service found no face.
using FaceDetections = std::shared_ptr<const QList<FaceDetection>>;
using FaceEmbeddings = std::shared_ptr<const QList<FaceEmbedding>>;

size_t qHash(const FaceDetection& value, size_t seed = 0);
size_t qHash(const FaceEmbedding& value, size_t seed = 0);

} // namespace kv::distribution
