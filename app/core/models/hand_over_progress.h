// One step of a hand-over of picked files, as its progress dialog shows it: the album and
// distribution runs publish these, the photo-selection panel shows them.
#pragma once

#include <QString>

#include <optional>

namespace kv::core {

struct HandOverProgress {
    int current = 0;
    int total = 0;
    QString status;
    int successCount = 0;
    int failCount = 0;
    // Album hand-overs only.
    std::optional<int> totalFiles = std::nullopt;
    std::optional<int> existingFiles = std::nullopt;

    bool operator==(const HandOverProgress&) const = default;
};

} // namespace kv::core
