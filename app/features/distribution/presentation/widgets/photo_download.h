// Saving a distribution photo from our own storage into a folder the user chose.
#pragma once

#include <QCoroTask>
#include <QString>

namespace kv::distribution::photo_download {

// Only download URLs of the embedded storage server (on this machine) are fetched.
bool isStorageUrl(const QString& url);

// `name` in `folder`, or the first free "name (2).ext", "name (3).ext", ... beside it.
QString freePath(const QString& folder, const QString& name);

// Fetches `url` and writes it under a free path for `name` in `folder`, its extension following
// the bytes (a JPEG copy of "a.png" is saved as "a.jpg"); answers that path.
// Throws std::runtime_error with the reason; nothing is left behind then.
QCoro::Task<QString> downloadPhoto(QString url, QString folder, QString name);

} // namespace kv::distribution::photo_download
