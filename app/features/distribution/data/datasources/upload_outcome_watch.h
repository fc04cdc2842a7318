// Decides how one storage upload attempt ended from its progress events: the first decision
// wins. A running upload whose positive byte count repeats in six running events in a row is
// taken as stuck; events with 0 bytes never count towards that.
#pragma once

#include "core/cloud/storage.h"

#include <QString>

#include <optional>

namespace kv::distribution {

struct UploadOutcome {
    bool success = false;
    // Set when it is not a success.
    QString error;
    // The upload was found stuck: ask the task to cancel.
    bool cancelTask = false;

    bool operator==(const UploadOutcome&) const = default;
};

class UploadOutcomeWatch {
public:
    static constexpr int kStalledEventsLimit = 6;

    // The outcome decided by this event, or none while undecided. After a decision, later
    // events answer none.
    std::optional<UploadOutcome> onSnapshot(cloud::TaskState state, qint64 bytesTransferred);
    bool decided() const { return m_decided; }

private:
    bool m_decided = false;
    qint64 m_lastBytes = 0;
    int m_eventsWithoutProgress = 0;
};

} // namespace kv::distribution
