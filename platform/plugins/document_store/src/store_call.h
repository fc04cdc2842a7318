// Calls to the store off the wire.
#pragma once

#include "kavisto/channels/method_codec.h"

namespace kv::document_store {

// As MethodCodec::decodeMethodCall, except that each list a commit's write holds as a field of its
// data stays in its wire form (wire_form.h): written whole, it never needs its values.
MethodCall decodeStoreCall(const QByteArray& message); // throws CodecError

} // namespace kv::document_store
