// A local file to upload as a raw file, with the id of the raw node it belongs to: the node id
// keeps two files of one name apart in storage.
#pragma once

#include <QString>

namespace kv::photo_selection {

struct RawUploadFile {
    QString localPath;
    QString nodeId;

    bool operator==(const RawUploadFile&) const = default;
};

} // namespace kv::photo_selection
