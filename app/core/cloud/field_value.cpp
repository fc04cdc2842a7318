/*
 * Builds the two write sentinels as extension values without content and recognises them by
 * extension kind alone, so they can sit among ordinary field values in document data.
 */
#include "core/cloud/field_value.h"

#include "kavisto/channels/cloud_types.h"

namespace kv::cloud {

Value FieldValue::serverTimestamp() { return Value::extension(cloud_wire::kServerTimestamp, {}); }
Value FieldValue::deleteField() { return Value::extension(cloud_wire::kDeleteField, {}); }

bool FieldValue::isServerTimestamp(const Value& value)
{
    return cloud_wire::isExtension(value, cloud_wire::kServerTimestamp);
}

bool FieldValue::isDeleteField(const Value& value)
{
    return cloud_wire::isExtension(value, cloud_wire::kDeleteField);
}

} // namespace kv::cloud
