// The names a stored portfolio picture gets: its object's name and a new gallery image's title.
#pragma once

#include <QString>

namespace kv::portfolio {

// The title of a new gallery image: the part of the name before its first ".", its first
// character upper case; "New Photo" when that part is empty.
QString imageTitle(const QString& fileName);

// "<prefix>_<ms>_<stem><ext>": the stem is the name without its last extension.
QString storedImageName(const QString& prefix, qint64 millis, const QString& fileName);

} // namespace kv::portfolio
