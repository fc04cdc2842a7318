/*
 * Converts face boxes and face vectors to and from the maps kept in a photo's record, and gives
 * them text forms and hashes. Reading goes through shared helpers that turn absent fields into
 * defaults and throw on a wrong kind, naming the record and the field. Vector elements are held to
 * a stricter rule than single numbers, and writing keeps to it, so a written record can be read
 * back.
 */
#include "features/distribution/domain/entities/face_data.h"

#include "core/models/map_reading.h"
#include "core/models/text_form.h"

#include <QHashFunctions>

#include <stdexcept>
#include <string>

namespace kv::distribution {
namespace {

using core::text_form::real;

QString faceIdOf(const ValueMap& map, const char* record)
{
    return core::map_reading::textOrEmpty(map, record, "face_id");
}

// An integer 3 reads as 3.0 and an absent field as 0.0, while a text value throws, for example:
// face box field "x" must be a number.
double numberOf(const ValueMap& map, const char* record, const char* key)
{
    const Value* value = core::map_reading::find(map, key);
    if (!value)
        return 0.0;
    if (value->isDouble())
        return value->toDouble();
    if (value->isInt())
        return double(value->toInt());
    throw std::invalid_argument(std::string(record) + " field \"" + key + "\" must be a number");
}

} // namespace

FaceDetection FaceDetection::fromJson(const ValueMap& map)
{
    const char* record = "face box";
    return FaceDetection{
        .faceId = faceIdOf(map, record),
        .x = numberOf(map, record, "x"),
        .y = numberOf(map, record, "y"),
        .width = numberOf(map, record, "width"),
        .height = numberOf(map, record, "height"),
        .confidence = numberOf(map, record, "confidence"),
    };
}

ValueMap FaceDetection::toJson() const
{
    return ValueMap{
        {Value("face_id"), Value(faceId)}, {Value("x"), Value(x)},         {Value("y"), Value(y)},
        {Value("width"), Value(width)},    {Value("height"), Value(height)}, {Value("confidence"), Value(confidence)},
    };
}

QString FaceDetection::toString() const
{
    return QStringLiteral("FaceDetection(faceId: %1, x: %2, y: %3, width: %4, height: %5, confidence: %6)")
        .arg(faceId, real(x), real(y), real(width), real(height), real(confidence));
}

// The vector is filled locally first and then moved into a const list, since nothing can change it
// once it is shared.
FaceEmbedding FaceEmbedding::fromJson(const ValueMap& map)
{
    const char* record = "face vector";
    QList<double> vector;
    if (const Value* stored = core::map_reading::find(map, "embedding")) {
        if (!stored->isList())
            throw std::invalid_argument("face vector field \"embedding\" must be a list");
        vector.reserve(qsizetype(stored->toList().size()));
        for (const Value& element : stored->toList()) {
            // Unlike numberOf, this takes no integers: [0.5, 1] throws at its second element, and
            // no partial vector is returned.
            if (!element.isDouble())
                throw std::invalid_argument("face vector field \"embedding\" must hold real numbers only");
            vector.append(element.toDouble());
        }
    }
    return FaceEmbedding{
        .faceId = faceIdOf(map, record),
        .embedding = std::make_shared<const QList<double>>(std::move(vector)),
        .confidence = numberOf(map, record, "confidence"),
    };
}

ValueMap FaceEmbedding::toJson() const
{
    // Elements go out as doubles, so a whole number such as 1.0 stays a real and passes the check
    // in fromJson. The embedding pointer must not be null here; its default is an empty list.
    ValueList vector;
    vector.reserve(size_t(embedding->size()));
    for (double element : *embedding)
        vector.emplace_back(element);
    return ValueMap{
        {Value("face_id"), Value(faceId)},
        {Value("embedding"), Value(std::move(vector))},
        {Value("confidence"), Value(confidence)},
    };
}

// Prints the vector's length in place of its elements, which keeps the text short.
QString FaceEmbedding::toString() const
{
    return QStringLiteral("FaceEmbedding(faceId: %1, embedding: %2D, confidence: %3)")
        .arg(faceId)
        .arg(embedding->size())
        .arg(real(confidence));
}

size_t qHash(const FaceDetection& v, size_t seed)
{
    return seed ^ ::qHash(v.faceId) ^ ::qHash(v.x) ^ ::qHash(v.y) ^ ::qHash(v.width) ^ ::qHash(v.height)
        ^ ::qHash(v.confidence);
}

// Hashes the vector's address, as equality compares the pointers: two faces read separately from
// the same record are unequal even when every number matches.
size_t qHash(const FaceEmbedding& v, size_t seed)
{
    return seed ^ ::qHash(v.faceId) ^ ::qHash(static_cast<const void*>(v.embedding.get())) ^ ::qHash(v.confidence);
}

} // namespace kv::distribution
