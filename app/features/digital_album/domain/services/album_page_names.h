// How the file of an album page is named in storage and in the page's record.
#pragma once

#include <QString>

#include <cstdint>

namespace kv::digital_album {

// The page's file name for an upload: "page_<order>.<ext>" with the extension in lower case.
QString pageFileName(const QString& path, int64_t order);
// The lower-cased text after the last dot of the path's last part (empty without one).
QString lowerExtension(const QString& path);

} // namespace kv::digital_album
