/*
 * Splits the faces of one image into a list of boxes and a list of vectors. Both are built by
 * walking the same faces in the same order, so entry i of each describes the same face, and both
 * carry the same id.
 */
#include "features/distribution/domain/services/face_data_converter.h"

namespace kv::distribution {
namespace {

// Index 2 gives "face_2". Both lists must take their ids from here, or a box could no longer be
// matched to its vector by id.
QString faceIdOf(const FaceResult& face)
{
    return QStringLiteral("face_") + QString::number(face.faceIndex);
}

} // namespace

FaceData FaceDataConverter::convertApiResponseToFaceData(const FaceRecognitionResponse& response)
{
    // Leaves both lists null. A successful result without faces passes this test and yields two
    // empty lists instead.
    if (!response.success || response.results.isEmpty())
        return {};
    const ImageResult& first = response.results.first();
    return FaceData{
        .faceDetections = std::make_shared<const QList<FaceDetection>>(convertToFaceDetections(first)),
        .faceEmbeddings = std::make_shared<const QList<FaceEmbedding>>(convertToFaceEmbeddings(first)),
    };
}

QList<FaceDetection> FaceDataConverter::convertToFaceDetections(const ImageResult& image)
{
    QList<FaceDetection> detections;
    detections.reserve(image.faces.size());
    for (const FaceResult& face : image.faces) {
        const FaceLocation::Box box = face.location.toBoundingBox();
        detections.append(FaceDetection{faceIdOf(face), box.x, box.y, box.width, box.height, face.confidence});
    }
    return detections;
}

QList<FaceEmbedding> FaceDataConverter::convertToFaceEmbeddings(const ImageResult& image)
{
    QList<FaceEmbedding> embeddings;
    embeddings.reserve(image.faces.size());
    for (const FaceResult& face : image.faces)
        embeddings.append(
            FaceEmbedding{faceIdOf(face), std::make_shared<const QList<double>>(face.embedding), face.confidence});
    return embeddings;
}

} // namespace kv::distribution
