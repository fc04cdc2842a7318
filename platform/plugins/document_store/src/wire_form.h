// A list of a commit's document data kept as it came on the wire, with the message it is in: the
// store writes its stored text straight from those bytes, without building the values (a
// season's photo tree is megabytes of them).
#pragma once

#include "kavisto/channels/standard_codec.h"
#include "kavisto/channels/value.h"

#include <QByteArray>

#include <optional>

namespace kv::document_store {

struct WireForm {
    QByteArray message;
    size_t position = 0; // the value's first byte
};

// Carried as a value of a type byte that the store's codec refuses from outside, so no message
// can make one.
Value wireFormValue(QByteArray message, size_t position);
std::optional<WireForm> wireFormOf(const Value& value);

// The standard codec without the wire form's type byte.
const StandardCodec& storeCodec();

} // namespace kv::document_store
