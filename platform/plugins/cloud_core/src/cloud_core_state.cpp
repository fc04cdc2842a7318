#include "kavisto/plugins/cloud_core_state.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv::cloud {

CloudCoreState& CloudCoreState::instance()
{
    static CloudCoreState state;
    return state;
}

QString CloudCoreState::dataRootFor(const QString& projectId)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/kavisto/cloud/") + projectId;
}

std::optional<CloudCoreError> CloudCoreState::initialize(const CloudCoreOptions& options)
{
    if (m_root) {
        if (options == m_options)
            return std::nullopt;
        return CloudCoreError{QStringLiteral("duplicate-app"),
                              QStringLiteral("A cloud app named \"[DEFAULT]\" already exists with other options")};
    }
    // The project id names a folder: one plain segment only.
    const QString& id = options.projectId;
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
        || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        return CloudCoreError{QStringLiteral("invalid-argument"),
                              QStringLiteral("The cloud options' projectId \"%1\" is not a valid project id").arg(id)};
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return CloudCoreError{QStringLiteral("unavailable"), QStringLiteral("No data location to keep the cloud store in")};

    const QString root = dataRootFor(id);
    if (!QDir().mkpath(root) || !QFileInfo(root).isWritable())
        return CloudCoreError{QStringLiteral("unavailable"),
                              QStringLiteral("Cannot open or create the cloud data folder %1").arg(root)};
    m_root = QFileInfo(root).absoluteFilePath();
    m_options = options;
    return std::nullopt;
}

} // namespace kv::cloud
