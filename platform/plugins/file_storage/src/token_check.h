// Download tokens are compared in constant time. An unknown object is compared against a dummy
// token of a real token's length, so a miss does the same work as a wrong token and the answer
// time tells nothing about which object paths exist.
#pragma once

#include <QByteArray>

#include <optional>

namespace kv::file_storage {

// Whether `given` is the object's token; `stored` is none for an unknown object.
bool tokenMatches(const std::optional<QByteArray>& stored, const QByteArray& given);

} // namespace kv::file_storage
