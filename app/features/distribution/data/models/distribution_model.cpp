/*
 * Converts a distribution between its stored map and the typed model. Reading goes key by key
 * through the map_reading helpers, hands each photo record to DistributionPhotoModel and sends the
 * dates through parseTimestamp, which the photo model uses too. Writing mirrors this, with dates
 * as ISO text that parseTimestamp accepts again. A failed key throws out of fromMap, so no
 * half-filled model reaches the caller.
 */
#include "features/distribution/data/models/distribution_model.h"

#include "core/cloud/timestamp.h"
#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"
#include "features/distribution/data/models/distribution_photo_model.h"

#include <stdexcept>
#include <string>

namespace kv::distribution {
namespace {

namespace reading = core::map_reading;

constexpr const char* kRecord = "distribution";

// The kind names the date reader's errors use.
std::string kindName(const Value& value)
{
    if (value.isInt())
        return "int";
    if (value.isDouble())
        return "double";
    if (value.isBool())
        return "bool";
    if (value.isString())
        return "String";
    if (value.isList())
        return "List";
    if (value.isMap())
        return "Map";
    if (value.isBytes())
        return "Uint8List";
    return "Object";
}

// A missing key is turned into a null value, so a date that is absent and one stored as null fail
// with the same "Timestamp cannot be null".
core::DateTime requiredDate(const ValueMap& map, const char* key)
{
    const Value* value = reading::find(map, key);
    return DistributionModel::parseTimestamp(value ? *value : Value());
}

// None becomes null and the key is still written; an empty text stays an empty text.
Value optionalText(const std::optional<QString>& text)
{
    return text ? Value(*text) : Value();
}

} // namespace

core::DateTime DistributionModel::parseTimestamp(const Value& value)
{
    if (value.isNull())
        throw std::invalid_argument("Timestamp cannot be null");
    // The stored timestamp form is tried before text, so both a server-written date and the ISO
    // text from toMap can be read.
    if (const std::optional<cloud::Timestamp> stamp = cloud::Timestamp::fromValue(value))
        return core::DateTime::fromTimestamp(stamp->seconds(), stamp->nanoseconds());
    if (value.isString()) {
        const std::optional<core::DateTime> parsed = core::DateTime::parseIso(value.toString());
        // Text that does not parse is an error rather than a default date: "soon" gives "Invalid
        // date format: soon".
        if (!parsed)
            throw std::invalid_argument("Invalid date format: " + value.toString().toStdString());
        return *parsed;
    }
    throw std::invalid_argument("Invalid timestamp type: " + kindName(value));
}

DistributionModel DistributionModel::fromMap(const ValueMap& map)
{
    DistributionModel model;
    // The order of the reads decides which error is reported: a map without "id" and without
    // "name" fails on "id".
    model.id = reading::requireText(map, kRecord, "id");
    model.projectId = reading::requireText(map, kRecord, "projectId");
    model.userId = reading::requireText(map, kRecord, "userId");
    model.name = reading::requireText(map, kRecord, "name");
    model.description = reading::optionalText(map, kRecord, "description");
    const ValueList& records = reading::requireMapList(map, kRecord, "photos");
    QList<DistributionPhoto> photos;
    photos.reserve(qsizetype(records.size()));
    for (const Value& record : records)
        photos.append(DistributionPhotoModel::fromMap(record.toMap()));
    model.photos = makePhotos(std::move(photos));
    model.isPublished = reading::requireBool(map, kRecord, "isPublished");
    model.shareUrl = reading::optionalText(map, kRecord, "shareUrl");
    model.createdAt = requiredDate(map, "createdAt");
    model.updatedAt = requiredDate(map, "updatedAt");
    // The one date that may be absent: when nothing is found, publishedAt stays none. A value that
    // is found must still parse.
    if (const Value* publishedAt = reading::find(map, "publishedAt"))
        model.publishedAt = parseTimestamp(*publishedAt);
    return model;
}

ValueMap DistributionModel::toMap() const
{
    ValueList records;
    // The pointer is followed without a check, so photos must point to a list, even if that list
    // is empty.
    records.reserve(size_t(photos->size()));
    for (const DistributionPhoto& photo : *photos)
        records.emplace_back(DistributionPhotoModel(photo).toMap());
    return ValueMap{
        {Value("id"), Value(id)},
        {Value("projectId"), Value(projectId)},
        {Value("userId"), Value(userId)},
        {Value("name"), Value(name)},
        {Value("description"), optionalText(description)},
        {Value("photos"), Value(std::move(records))},
        {Value("isPublished"), Value(isPublished)},
        {Value("shareUrl"), optionalText(shareUrl)},
        {Value("createdAt"), Value(createdAt.toIsoString())},
        {Value("updatedAt"), Value(updatedAt.toIsoString())},
        {Value("publishedAt"), publishedAt ? Value(publishedAt->toIsoString()) : Value()},
    };
}

std::string DistributionModel::toJson() const
{
    return core::toJsonText(toMap());
}

DistributionModel DistributionModel::copyWith(const Replacements& r) const
{
    // The replacements go into the copy, so this model keeps its values, and the result still has
    // toMap and toJson.
    DistributionModel copy(*this);
    copy.replace(r);
    return copy;
}

} // namespace kv::distribution
