/*
 * Keeps a table from portfolio id to its running upload and latest progress, filled when a run
 * starts and cleared when it finishes. The run's signals are passed on with the portfolio id, so a
 * listener can read the progress back by id.
 */
#include "features/portfolio/presentation/bloc/gallery_upload_runs.h"

namespace kv::portfolio {

GalleryUploadRuns& GalleryUploadRuns::instance()
{
    static auto* runs = new GalleryUploadRuns();
    return *runs;
}

// An empty file list is refused as well.
bool GalleryUploadRuns::start(Start start)
{
    // The id and the first progress are taken before the request is moved into the run.
    const QString portfolioId = start.portfolioId;
    if (m_runs.contains(portfolioId) || start.files.isEmpty())
        return false;
    const core::RunProgress first = GalleryUploadRun::firstProgress(start);
    GalleryUploadRun* run = GalleryUploadRun::start(std::move(start), this);
    m_runs.insert(portfolioId, Running{run, first});
    connect(run, &GalleryUploadRun::progressed, this, [this, portfolioId](const core::RunProgress& progress) {
        if (const auto running = m_runs.find(portfolioId); running != m_runs.end()) {
            running->progress = progress;
            Q_EMIT progressChanged(portfolioId);
        }
    });
    connect(run, &GalleryUploadRun::finished, this, [this, portfolioId](const GalleryRunEnd& end) {
        // Removed before the signal, so a slot that asks isRunning() gets false and may start the
        // next run.
        m_runs.remove(portfolioId);
        Q_EMIT runEnded(portfolioId, end);
    });
    Q_EMIT progressChanged(portfolioId);
    return true;
}

core::RunProgress GalleryUploadRuns::progress(const QString& portfolioId) const
{
    const auto running = m_runs.find(portfolioId);
    return running != m_runs.end() ? running->progress : core::RunProgress{};
}

void GalleryUploadRuns::attach(const QString& portfolioId, QWidget* section)
{
    if (const auto running = m_runs.find(portfolioId); running != m_runs.end() && running->run)
        running->run->showIn(section);
}

} // namespace kv::portfolio
