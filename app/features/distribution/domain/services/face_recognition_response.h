// The face recognition service's JSON answer. Every key is optional (missing or null takes its
// default), but a present value of another JSON type makes the whole answer unreadable: the
// readers throw std::invalid_argument. Integers and reals stay apart ("1" is not "1.0").
#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kv::distribution {

using Json = nlohmann::ordered_json;

struct FaceLocation {
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    int64_t left = 0;

    static FaceLocation fromJson(const Json& json);
    // "x" left, "y" top, "width" right - left, "height" bottom - top, as reals.
    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    Box toBoundingBox() const;
};

struct FaceResult {
    // A longer embedding makes the answer unreadable.
    static constexpr size_t kMaxEmbeddingValues = 4096;

    int64_t faceIndex = 0;
    FaceLocation location;
    QList<double> embedding;
    double confidence = 0;

    static FaceResult fromJson(const Json& json);
};

struct ImageResult {
    // More faces make the answer unreadable.
    static constexpr size_t kMaxFaces = 1000;

    int64_t facesFound = 0;
    QList<FaceResult> faces;

    static ImageResult fromJson(const Json& json);
};

struct FaceRecognitionResponse {
    // The numbers of all faces together (each face's embedding and the four sides of its box),
    // over every image result: the per-list bounds alone multiply to millions of values, and
    // every later read of the distribution carries what is stored. More make the answer
    // unreadable.
    static constexpr size_t kMaxFaceValues = 65536;

    bool success = false;
    int64_t totalImages = 0;
    QList<ImageResult> results;
    std::optional<QString> error;

    static FaceRecognitionResponse fromJson(const Json& json);
    // An answer the client made itself: unsuccessful, with this error.
    static FaceRecognitionResponse failed(QString error);
};

} // namespace kv::distribution
