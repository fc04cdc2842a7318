// The text of a caught error, for logs and for the messages built from it.
#pragma once

#include <QString>

#include <exception>

namespace kv::core {

// what() of a standard exception, "unknown error" for anything else, empty for no error.
QString errorText(const std::exception_ptr& error);
// The shared error code of an error that came over a channel (a cloud or platform error); empty
// for any other.
QString errorCode(const std::exception_ptr& error);

} // namespace kv::core
