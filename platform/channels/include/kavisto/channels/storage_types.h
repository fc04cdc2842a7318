// File storage on the channels: extension types, object path rules and the download URL form.
// Compiled into both sides so the plug-in and the application check paths and URLs the same way.
#pragma once

#include "kavisto/channels/value.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

namespace kv::storage_wire {

// Object metadata: [bucket, fullPath, size (int), contentType, customMetadata (map text->text),
//                   timeCreated (Timestamp), updated (Timestamp)]
inline constexpr uint8_t kObjectMetadata = 140;
// Task snapshot: [state (int, TaskState order), bytesTransferred (int), totalBytes (int),
//                 metadata (object metadata or null), errorCode (text), errorMessage (text)]
inline constexpr uint8_t kTaskSnapshot = 141;
// List result: [items (list of paths), prefixes (list of paths)]
inline constexpr uint8_t kListResult = 142;

// Method channel of the plug-in:
//   "putFile"   {handle, bucket, path, localPath, contentType (text or null), customMetadata}
//   "putData"   {handle, bucket, path, data (bytes), contentType (text or null), customMetadata}
//               -> null; the snapshots then flow on the event channel taskChannel(handle)
//   "cancel"    {handle} -> bool, answered once the task has ended
//   "getDownloadURL" {bucket, path} -> text
//   "getMetadata"    {bucket, path} -> object metadata
//   "delete"    {bucket, path} or {bucket, url} -> null
//   "listAll"   {bucket, path} -> list result
inline constexpr const char* kChannel = "kavisto/file_storage";
QString taskChannel(const QString& handle);

// Same order as the application's TaskState.
enum class State : int64_t { paused = 0, running = 1, success = 2, canceled = 3, error = 4 };

struct ObjectMetadata {
    QString bucket;
    QString fullPath;
    int64_t size = 0;
    QString contentType;
    QMap<QString, QString> customMetadata;
    QDateTime timeCreated;
    QDateTime updated;
};

struct TaskSnapshot {
    State state = State::running;
    int64_t bytesTransferred = 0;
    int64_t totalBytes = 0;
    std::optional<ObjectMetadata> metadata;
    QString errorCode;
    QString errorMessage;
};

struct ListResult {
    QStringList items;
    QStringList prefixes;
};

Value toValue(const ObjectMetadata& metadata);
Value toValue(const TaskSnapshot& snapshot);
Value toValue(const ListResult& list);
// These throw std::invalid_argument on a value of the wrong shape.
ObjectMetadata objectMetadataFromValue(const Value& value);
TaskSnapshot taskSnapshotFromValue(const Value& value);
ListResult listResultFromValue(const Value& value);

Value stringMapToValue(const QMap<QString, QString>& map);
QMap<QString, QString> stringMapFromValue(const Value& value);

// Why a bucket name is refused (it names a folder: one segment, no "." or ".."), or none.
std::optional<QString> bucketNameError(const QString& bucket);
// Why an object path is refused, or none: non-empty segments, none "." or "..", no backslash,
// no control character, at most 255 bytes of UTF-8 per segment and 1024 in all.
std::optional<QString> objectPathError(const QString& path);
// The segments of a relative path without empty ones ("a//b/" is "a/b").
QString normalizedPath(const QString& path);

QString downloadUrl(quint16 port, const QString& bucket, const QString& path, const QString& token);

struct DownloadUrlParts {
    quint16 port = 0;
    QString bucket;
    QString path;
    QString token;
};
// Accepts only http://127.0.0.1:<port>/v0/b/<bucket>/o/<percent-encoded path>?alt=media&token=<t>,
// decodes bucket and path once and checks them; otherwise the reason.
std::variant<DownloadUrlParts, QString> parseDownloadUrl(const QString& url);

} // namespace kv::storage_wire
