/*
 * Converts one photo record between its stored map and the typed photo. The plain keys are read
 * strictly in turn, and the upload date goes through the distribution's date reader. The two face
 * lists share one pair of templates, which keep "no list" apart from "an empty list" in both
 * directions.
 */
#include "features/distribution/data/models/distribution_photo_model.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "features/distribution/data/models/distribution_model.h"

namespace kv::distribution {
namespace {

namespace reading = core::map_reading;

constexpr const char* kRecord = "photo record";

// Answers a null pointer when there is no stored list, and a pointer to an empty list when the
// stored one has no elements. Face needs a static fromJson that takes a map; an error it throws
// ends the whole read.
template <class Face>
std::shared_ptr<const QList<Face>> readFaces(const ValueMap& map, const char* key)
{
    const ValueList* stored = reading::optionalMapList(map, kRecord, key);
    if (!stored)
        return nullptr;
    QList<Face> faces;
    faces.reserve(qsizetype(stored->size()));
    for (const Value& element : *stored)
        faces.append(Face::fromJson(element.toMap()));
    return std::make_shared<const QList<Face>>(std::move(faces));
}

// The reverse of readFaces: a null pointer becomes null and an empty list an empty array, so a
// photo read back has the same state.
template <class Face>
Value writeFaces(const std::shared_ptr<const QList<Face>>& faces)
{
    if (!faces)
        return Value();
    ValueList array;
    array.reserve(size_t(faces->size()));
    for (const Face& face : *faces)
        array.emplace_back(face.toJson());
    return Value(std::move(array));
}

} // namespace

DistributionPhotoModel DistributionPhotoModel::fromMap(const ValueMap& map)
{
    DistributionPhotoModel photo;
    photo.id = reading::requireText(map, kRecord, "id");
    photo.name = reading::requireText(map, kRecord, "name");
    photo.url = reading::requireText(map, kRecord, "url");
    photo.thumbnailUrl = reading::requireText(map, kRecord, "thumbnailUrl");
    photo.size = reading::requireInteger(map, kRecord, "size");
    photo.mimeType = reading::requireText(map, kRecord, "mimeType");
    const ValueMap& metadata = reading::requireMap(map, kRecord, "metadata");
    // An empty map is replaced by noMetadata() instead of a newly allocated copy.
    photo.metadata = metadata.empty() ? noMetadata() : std::make_shared<const ValueMap>(metadata);
    const Value* uploadedAt = reading::find(map, "uploadedAt");
    // A missing date is passed on as null, which parseTimestamp rejects, so a photo without an
    // upload date is not accepted.
    photo.uploadedAt = DistributionModel::parseTimestamp(uploadedAt ? *uploadedAt : Value());
    photo.faceDetections = readFaces<FaceDetection>(map, "faceDetections");
    photo.faceEmbeddings = readFaces<FaceEmbedding>(map, "faceEmbeddings");
    return photo;
}

ValueMap DistributionPhotoModel::toMap() const
{
    // The metadata pointer is followed without a check and must be set, while the face lists may
    // be null.
    return ValueMap{
        {Value("id"), Value(id)},
        {Value("name"), Value(name)},
        {Value("url"), Value(url)},
        {Value("thumbnailUrl"), Value(thumbnailUrl)},
        {Value("size"), Value(size)},
        {Value("mimeType"), Value(mimeType)},
        {Value("metadata"), Value(*metadata)},
        {Value("uploadedAt"), Value(uploadedAt.toIsoString())},
        {Value("faceDetections"), writeFaces(faceDetections)},
        {Value("faceEmbeddings"), writeFaces(faceEmbeddings)},
    };
}

std::string DistributionPhotoModel::toJson() const
{
    return core::toJsonText(toMap());
}

} // namespace kv::distribution
