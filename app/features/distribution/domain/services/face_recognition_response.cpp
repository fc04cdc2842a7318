/*
 * Turns the service's parsed JSON into plain structs, or throws std::invalid_argument at the first
 * value it cannot accept. Reading runs top down: the answer reads its image results, each of those
 * its faces, each face its location and embedding. Small shared readers apply the same rules at
 * each level, so a missing key gives a default and a wrong type ends the whole read. The total of
 * face numbers is checked before the nested lists are built. No state is kept between calls.
 */
#include "features/distribution/domain/services/face_recognition_response.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace kv::distribution {
namespace {

// The value under `key`, or nullptr when it is missing or null. The answer itself must be an
// object.
const Json* field(const Json& object, const char* what, const char* key)
{
    // find() on a JSON value that is not an object returns end(), so without this check a list or
    // a number would pass as an object with every key missing.
    if (!object.is_object())
        throw std::invalid_argument(std::string(what) + " must be a JSON object");
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // The pointer leads into the caller's JSON and holds only while that JSON lives unchanged.
    return &*found;
}

// Being noreturn, it lets the callers use the value right after their type check without an else
// branch. A text under "top" gives: face location "top" must be an integer.
[[noreturn]] void wrongType(const char* what, const char* key, const char* expected)
{
    throw std::invalid_argument(std::string(what) + " \"" + key + "\" must be " + expected);
}

int64_t integer(const Json& object, const char* what, const char* key)
{
    const Json* value = field(object, what, key);
    if (!value)
        return 0;
    // A real such as 12.0 is refused here too, since it is a number but not an integer one.
    if (!value->is_number_integer())
        wrongType(what, key, "an integer");
    return value->get<int64_t>();
}

// Reads a list by handing each element to `read`. A missing list is an empty one, and an exception
// from `read` leaves no partial list behind, because `items` goes with it. The length is checked
// before memory is reserved.
template <class T, class Read>
QList<T> array(const Json& object, const char* what, const char* key, size_t maxItems, Read read)
{
    QList<T> items;
    const Json* value = field(object, what, key);
    if (!value)
        return items;
    if (!value->is_array())
        wrongType(what, key, "an array");
    // Every later read of the distribution carries what is stored here.
    if (value->size() > maxItems)
        throw std::invalid_argument(std::string(what) + " \"" + key + "\" holds more than " + std::to_string(maxItems)
                                    + " values");
    items.reserve(qsizetype(value->size()));
    for (const Json& element : *value)
        items.append(read(element));
    return items;
}

// The face numbers of the whole answer, counted before anything is read out of it. Values of
// the wrong type are left to the readers, which refuse them.
size_t faceValues(const Json& answer)
{
    // Only the outer non-object case is caught here, because field() would throw for it.
    const Json* results = answer.is_object() ? field(answer, "face recognition answer", "results") : nullptr;
    if (!results || !results->is_array())
        return 0;
    size_t values = 0;
    for (const Json& image : *results) {
        // Each iterator is compared with end() only after the value is known to be an object; a
        // value of another type is skipped.
        const auto faces = image.is_object() ? image.find("faces") : image.end();
        if (!image.is_object() || faces == image.end() || !faces->is_array())
            continue;
        for (const Json& face : *faces) {
            // The four sides count even when the face has no location, since a FaceLocation stores
            // them regardless. Two faces with 128 embedding values each give 2 × (4 + 128) = 264.
            values += 4;
            const auto embedding = face.is_object() ? face.find("embedding") : face.end();
            if (face.is_object() && embedding != face.end() && embedding->is_array())
                values += embedding->size();
        }
    }
    return values;
}

} // namespace

FaceLocation FaceLocation::fromJson(const Json& json)
{
    const char* what = "face location";
    return FaceLocation{
        .top = integer(json, what, "top"),
        .right = integer(json, what, "right"),
        .bottom = integer(json, what, "bottom"),
        .left = integer(json, what, "left"),
    };
}

// With top 10, right 110, bottom 60 and left 30 the box is x 30, y 10, width 80, height 50. Sides
// in the wrong order give a negative width or height; nothing here reorders them.
FaceLocation::Box FaceLocation::toBoundingBox() const
{
    return Box{double(left), double(top), double(right - left), double(bottom - top)};
}

FaceResult FaceResult::fromJson(const Json& json)
{
    const char* what = "face result";
    FaceResult face;
    face.faceIndex = integer(json, what, "face_index");
    // Without a location the face keeps the default one, with all four sides 0.
    if (const Json* location = field(json, what, "location")) {
        if (!location->is_object())
            wrongType(what, "location", "an object");
        face.location = FaceLocation::fromJson(*location);
    }
    face.embedding = array<double>(json, what, "embedding", FaceResult::kMaxEmbeddingValues, [](const Json& element) {
        // An integer element such as 1 is refused, while the confidence below accepts integers and
        // reals alike.
        if (!element.is_number_float())
            throw std::invalid_argument("face result \"embedding\" must hold real numbers only");
        return element.get<double>();
    });
    if (const Json* confidence = field(json, what, "confidence")) {
        if (!confidence->is_number())
            wrongType(what, "confidence", "a number");
        face.confidence = confidence->get<double>();
    }
    return face;
}

ImageResult ImageResult::fromJson(const Json& json)
{
    const char* what = "image result";
    // Read for its type check alone; the number is dropped. The image name below is treated the
    // same way, so a wrong type in either still rejects the answer.
    integer(json, what, "image_index");
    if (const Json* name = field(json, what, "image_name"); name && !name->is_string())
        wrongType(what, "image_name", "text");
    ImageResult image;
    // Taken as the service states it and not compared with the length of the faces list.
    image.facesFound = integer(json, what, "faces_found");
    image.faces = array<FaceResult>(json, what, "faces", ImageResult::kMaxFaces, FaceResult::fromJson);
    return image;
}

FaceRecognitionResponse FaceRecognitionResponse::fromJson(const Json& json)
{
    const char* what = "face recognition answer";
    FaceRecognitionResponse response;
    if (const Json* success = field(json, what, "success")) {
        if (!success->is_boolean())
            wrongType(what, "success", "true or false");
        response.success = success->get<bool>();
    }
    response.totalImages = integer(json, what, "total_images");
    // Must come before the results are read, so that an oversized answer is refused before any
    // face is stored. Faces with full embeddings count 4 + 4096 = 4100 each: 15 of them make 61500
    // and pass, 16 make 65600 and are refused.
    if (faceValues(json) > kMaxFaceValues)
        throw std::invalid_argument(std::string(what) + " holds more than " + std::to_string(kMaxFaceValues)
                                    + " numbers in its faces");
    response.results = array<ImageResult>(json, what, "results", std::numeric_limits<size_t>::max(), ImageResult::fromJson);
    // A missing error stays nullopt, which differs from an empty text.
    if (const Json* error = field(json, what, "error")) {
        if (!error->is_string())
            wrongType(what, "error", "text");
        response.error = QString::fromStdString(error->get<std::string>());
    }
    return response;
}

// Success stays at its default of false and the results stay empty, so callers treat it like an
// unsuccessful answer from the service.
FaceRecognitionResponse FaceRecognitionResponse::failed(QString error)
{
    FaceRecognitionResponse response;
    response.error = std::move(error);
    return response;
}

} // namespace kv::distribution
