/*
 * Creates a run of photo preparation and supplies its settings and the paths for its copies.
 * start() must complete first, since it makes the folder those paths lie in.
 */
#include "features/distribution/domain/services/processing_run.h"

#include "core/platform/standard_directories.h"
#include "core/services/performance_settings_service.h"
#include "features/distribution/domain/entities/distribution_ids.h"

#include <QDir>

#include <stdexcept>

namespace kv::distribution {

QCoro::Task<std::shared_ptr<ProcessingRun>> ProcessingRun::start(Options options)
{
    QString parent = options.temporaryFolder;
    // An empty option is resolved here, before the constructor takes the options over by move.
    if (parent.isEmpty())
        parent = co_await app::StandardDirectories::temporaryDirectory();
    // The private constructor rules out std::make_shared. Should addNewFolder throw, the
    // half-built run is released by its shared pointer.
    std::shared_ptr<ProcessingRun> run(new ProcessingRun(std::move(options)));
    run->m_folder = run->m_leftovers.addNewFolder(parent, core::TemporaryFolderKind::distribution);
    co_return run;
}

ProcessingRun::ProcessingRun(Options options)
    : m_faceService(options.faceService ? std::move(*options.faceService) : FaceRecognitionApiService()),
      m_sleep(std::move(options.sleep)),
      m_settings(std::move(options.settings))
{
}

QCoro::Task<core::PerformanceSettings> ProcessingRun::settings() const
{
    if (m_settings)
        co_return co_await m_settings();
    co_return co_await core::PerformanceSettingsService::instance().getEffectiveSettings();
}

QString ProcessingRun::newCopyPath() const
{
    // Milliseconds are derived from the same number, so both parts agree; two names within one
    // millisecond still differ in the last part.
    const int64_t micros = uniqueMicroseconds();
    return QDir(m_folder).filePath(QStringLiteral("compressed_%1_%2.jpg").arg(micros / 1000).arg(micros));
}

} // namespace kv::distribution
