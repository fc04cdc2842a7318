#include "kavisto/plugins/cloud_core_state.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/private_files.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace kv::cloud {

namespace {

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kavisto");
}

// Creates the app's data folder, the cloud folder and the data root, each private.
bool makeDataRoot(const QString& root)
{
    const QString cloudFolder = appDataFolder() + QStringLiteral("/cloud");
    return private_files::makeFolder(appDataFolder()) && private_files::makeFolder(cloudFolder)
        && private_files::makeFolder(root) && QFileInfo(root).isWritable();
}

} // namespace

CloudCoreState& CloudCoreState::instance()
{
    static CloudCoreState state;
    return state;
}

QString CloudCoreState::dataRootFor(const QString& projectId)
{
    return appDataFolder() + QStringLiteral("/cloud/") + projectId;
}

std::optional<CloudCoreError> CloudCoreState::initialize(const CloudCoreOptions& options)
{
    if (m_root) {
        if (options == m_options)
            return std::nullopt;
        return CloudCoreError{error_code::duplicateApp,
                              QStringLiteral("A cloud app named \"[DEFAULT]\" already exists with other options")};
    }
    // The project id names a folder: one plain segment only.
    const QString& id = options.projectId;
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
        || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        return CloudCoreError{error_code::invalidArgument,
                              QStringLiteral("The cloud options' projectId \"%1\" is not a valid project id").arg(id)};
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return CloudCoreError{error_code::unavailable, QStringLiteral("No data location to keep the cloud store in")};

    const QString root = dataRootFor(id);
    if (!makeDataRoot(root))
        return CloudCoreError{error_code::unavailable,
                              QStringLiteral("Cannot open or create the cloud data folder %1").arg(root)};

    m_root = QFileInfo(root).absoluteFilePath();
    m_options = options;
    return std::nullopt;
}

} // namespace kv::cloud
