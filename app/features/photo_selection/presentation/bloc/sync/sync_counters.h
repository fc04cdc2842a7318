// What the sync runs share, over all runs: files in their compression or upload step (waiting
// for a slot included), and what the progress states show.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace kv::photo_selection {

struct SyncCounters {
    int activeCompressions = 0;
    int activeUploads = 0;
    int totalFilesToCompress = 0;
    int compressedFiles = 0;
    int totalFilesToUpload = 0;
    int uploadedFiles = 0;
    int skippedFiles = 0;
    std::optional<QString> currentFile;
    std::optional<std::chrono::steady_clock::time_point> startTime;
    int etaTotalFiles = 0;
};

} // namespace kv::photo_selection
