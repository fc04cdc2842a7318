/*
 * Gives photos and their metadata a readable text form, and photos a hash. Metadata may nest, so
 * the value, list and map functions call one another until they reach plain values. Metadata and
 * face lists are hashed by address, in step with the identity comparison of their shared pointers.
 */
#include "features/distribution/domain/entities/distribution_photo.h"

#include "core/models/text_form.h"

#include <QHashFunctions>
#include <QStringList>

namespace kv::distribution {

// Photos without facts can compare equal because they hold this same map; a fresh empty map for
// each would differ by identity. The static local is built once, even when threads race to the
// first call.
const PhotoMetadata& noMetadata()
{
    static const PhotoMetadata empty = std::make_shared<const ValueMap>();
    return empty;
}

namespace {

QString listText(const ValueList& list)
{
    QStringList parts;
    for (const Value& element : list)
        parts << metadataValueText(element);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// Text is written without quotes, so the string "4000" and the integer 4000 look alike. A list of
// 1, "a" and null gives "[1, a, null]".
QString metadataValueText(const Value& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isInt())
        return QString::number(value.toInt());
    if (value.isDouble())
        return core::text_form::real(value.toDouble());
    if (value.isString())
        return value.toString();
    if (value.isList())
        return listText(value.toList());
    if (value.isMap())
        return metadataText(value.toMap());
    // Reached by kinds that none of the tests above accept.
    return value.debugString();
}

namespace {

// A template because boxes and vectors come in different list types. Null prints "null" and an
// empty list prints as a list, which keeps "no result" apart from "no face found".
template <class List>
QString faceListText(const List& list)
{
    if (!list)
        return QStringLiteral("null");
    return core::text_form::list(*list);
}

} // namespace

QString metadataText(const ValueMap& metadata)
{
    QStringList parts;
    for (const auto& [key, value] : metadata)
        parts << metadataValueText(key) + QStringLiteral(": ") + metadataValueText(value);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Metadata is dereferenced unchecked and must not be null, while the face lists may be.
QString DistributionPhoto::toString() const
{
    return QStringLiteral("DistributionPhoto(id: %1, name: %2, url: %3, thumbnailUrl: %4, size: %5, mimeType: %6, "
                          "metadata: %7, uploadedAt: %8, faceDetections: %9, faceEmbeddings: %10)")
        .arg(id, name, url, thumbnailUrl, QString::number(size), mimeType, metadataText(*metadata),
             uploadedAt.toString(), faceListText(faceDetections))
        .arg(faceListText(faceEmbeddings));
}

size_t qHash(const DistributionPhoto& v, size_t seed)
{
    return seed ^ ::qHash(v.id) ^ ::qHash(v.name) ^ ::qHash(v.url) ^ ::qHash(v.thumbnailUrl) ^ ::qHash(v.size)
        ^ ::qHash(v.mimeType) ^ ::qHash(static_cast<const void*>(v.metadata.get())) ^ core::qHash(v.uploadedAt)
        ^ ::qHash(static_cast<const void*>(v.faceDetections.get()))
        ^ ::qHash(static_cast<const void*>(v.faceEmbeddings.get()));
}

} // namespace kv::distribution
