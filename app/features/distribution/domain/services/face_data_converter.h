// Turns the face service's answer into the two face lists of a photo record.
#pragma once

#include "features/distribution/domain/entities/face_data.h"
#include "features/distribution/domain/services/face_recognition_response.h"

namespace kv::distribution {

struct FaceData {
    // Both null, or both lists of the same length and order.
    FaceDetections faceDetections;
    FaceEmbeddings faceEmbeddings;
};

class FaceDataConverter {
public:
    // The first image result's faces when the answer is successful and has one; else none.
    static FaceData convertApiResponseToFaceData(const FaceRecognitionResponse& response);
    // Face id "face_<faceIndex>", the box of its location, its confidence.
    static QList<FaceDetection> convertToFaceDetections(const ImageResult& image);
    static QList<FaceEmbedding> convertToFaceEmbeddings(const ImageResult& image);
};

} // namespace kv::distribution
