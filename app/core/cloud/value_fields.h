// Typed reads of document fields: nothing when the field is absent or of another kind.
#pragma once

#include "core/cloud/field_value.h"
#include "core/cloud/timestamp.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::cloud {

std::optional<QString> fieldString(const Fields& fields, const QString& key);
std::optional<int64_t> fieldInt(const Fields& fields, const QString& key);
// An integer or a real, as a real.
std::optional<double> fieldNumber(const Fields& fields, const QString& key);
std::optional<bool> fieldBool(const Fields& fields, const QString& key);
std::optional<ValueMap> fieldMap(const Fields& fields, const QString& key);
std::optional<ValueList> fieldList(const Fields& fields, const QString& key);
std::optional<Timestamp> fieldTimestamp(const Fields& fields, const QString& key);
// A list of texts; nothing when any element is not a text.
std::optional<QStringList> fieldStringList(const Fields& fields, const QString& key);
// Null when absent.
Value fieldValue(const Fields& fields, const QString& key);
bool hasField(const Fields& fields, const QString& key);

// Builds a string-keyed map in the given order: makeFields({{"a", 1}, {"b", "x"}}).
Fields makeFields(std::initializer_list<std::pair<QString, Value>> entries);
// Sets or replaces one key, keeping the position of an existing key.
void setField(Fields& fields, const QString& key, Value value);

} // namespace kv::cloud
