// How far a long run has come, in the one value every run reports: `current` of `total` steps
// and a short status line. Hand-overs of picked files also carry their running tallies.
#pragma once

#include <QString>

#include <optional>

namespace kv::core {

struct RunProgress {
    int current = 0;
    int total = 0;
    QString status;
    int successCount = 0;
    int failCount = 0;
    // Album hand-overs only: the files picked and those the album already holds.
    std::optional<int> totalFiles = std::nullopt;
    std::optional<int> existingFiles = std::nullopt;

    bool operator==(const RunProgress&) const = default;
};

} // namespace kv::core
