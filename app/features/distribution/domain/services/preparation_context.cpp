/*
 * Builds the shared context of one upload and gives out its settings and copy paths. A context is
 * obtained through create(), which makes the folder that newCopyPath() builds on.
 */
#include "features/distribution/domain/services/preparation_context.h"

#include "core/platform/standard_directories.h"
#include "core/services/performance_settings_service.h"
#include "features/distribution/domain/entities/distribution_ids.h"

#include <QDir>

#include <stdexcept>

namespace kv::distribution {

QCoro::Task<std::shared_ptr<PreparationContext>> PreparationContext::create(Options options)
{
    QString parent = options.temporaryFolder;
    // The folder option is read before the options are moved into the constructor below.
    if (parent.isEmpty())
        parent = co_await app::StandardDirectories::temporaryDirectory();
    // Plain new, because the constructor is private and std::make_shared could not reach it. If
    // making the folder throws, the shared pointer frees the context.
    std::shared_ptr<PreparationContext> context(new PreparationContext(std::move(options)));
    context->m_folder = context->m_leftovers.addNewFolder(parent, core::TemporaryFolderKind::distribution);
    co_return context;
}

PreparationContext::PreparationContext(Options options)
    : m_faceService(options.faceService ? std::move(*options.faceService) : FaceRecognitionApiService()),
      m_sleep(std::move(options.sleep)),
      m_settings(std::move(options.settings))
{
}

QCoro::Task<core::PerformanceSettings> PreparationContext::settings() const
{
    if (m_settings)
        co_return co_await m_settings();
    co_return co_await core::PerformanceSettingsService::instance().getEffectiveSettings();
}

QString PreparationContext::newCopyPath() const
{
    // One reading serves both parts of the name: 1700000000123456 gives
    // compressed_1700000000123_1700000000123456.jpg.
    const int64_t micros = uniqueMicroseconds();
    return QDir(m_folder).filePath(QStringLiteral("compressed_%1_%2.jpg").arg(micros / 1000).arg(micros));
}

} // namespace kv::distribution
