/*
 * Turns the progress events of one upload attempt into at most one outcome. Finished, cancelled
 * and failed states decide at once, while running events are compared with the last byte count to
 * find a stall. A decided watch has no way back, so a new attempt needs a new object.
 */
#include "features/distribution/data/datasources/upload_outcome_watch.h"

namespace kv::distribution {

std::optional<UploadOutcome> UploadOutcomeWatch::onSnapshot(cloud::TaskState state, qint64 bytesTransferred)
{
    if (m_decided)
        return std::nullopt;
    std::optional<UploadOutcome> outcome;
    switch (state) {
    case cloud::TaskState::success:
        outcome = UploadOutcome{.success = true};
        break;
    case cloud::TaskState::canceled:
        outcome = UploadOutcome{.error = QStringLiteral("Upload cancelled")};
        break;
    case cloud::TaskState::error:
        outcome = UploadOutcome{.error = QStringLiteral("Upload error: ") + cloud::taskStateName(state)};
        break;
    case cloud::TaskState::running:
        // A new count is stored and does not count as a repeat: with 500 bytes reported seven
        // times, the first event stores 500 and the seventh is the sixth repeat, which decides.
        if (bytesTransferred != m_lastBytes || bytesTransferred <= 0) {
            m_eventsWithoutProgress = 0;
            m_lastBytes = bytesTransferred;
        } else if (++m_eventsWithoutProgress >= kStalledEventsLimit) {
            outcome = UploadOutcome{.error = QStringLiteral("Upload stuck - no progress for 30 seconds"),
                                    .cancelTask = true};
        }
        break;
    // A pause neither counts nor resets, so repeats before and after it add up.
    case cloud::TaskState::paused:
        break;
    }
    m_decided = outcome.has_value();
    return outcome;
}

} // namespace kv::distribution
