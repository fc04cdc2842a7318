/*
 * Claims one project's data folder for this process and remembers the options it was claimed with.
 * initialize() checks the project id, makes the folders, takes the lock file and runs the start
 * checks, in that order, and stores its result only after all of them pass. A failure on the way
 * therefore leaves the state unset, and a later call can try again. The claim lasts until endRun()
 * gives it up as the Qt application object goes.
 */
#include "kavisto/plugins/cloud_core_state.h"

#include "kavisto/channels/error_codes.h"
#include "kavisto/private_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace kv::cloud {

namespace {

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kavisto");
}

// Creates the app's data folder, the cloud folder and the data root, each private.
bool makeDataRoot(const QString& root)
{
    // Parents come before children, and the first failure stops the chain. Writability is asked
    // last, about the finished root.
    const QString cloudFolder = appDataFolder() + QStringLiteral("/cloud");
    return private_files::makeFolder(appDataFolder()) && private_files::makeFolder(cloudFolder)
        && private_files::makeFolder(root) && QFileInfo(root).isWritable();
}

// Says as much as the lock file tells. With process 4321 on host "desk", a reader on another
// machine sees "process 4321 on desk", one on "desk" itself sees only the process, and an
// unreadable lock gives the plain sentence.
QString runningInstanceText(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return QStringLiteral("Kavisto is already running on this profile.");
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return QStringLiteral("Kavisto is already running on this profile (process %1 on %2).").arg(pid).arg(host);
    return QStringLiteral("Kavisto is already running on this profile (process %1).").arg(pid);
}

} // namespace

CloudCoreState& CloudCoreState::instance()
{
    static CloudCoreState state;
    return state;
}

CloudCoreState::~CloudCoreState() = default;

void CloudCoreState::endRun()
{
    CloudCoreState& state = instance();
    // The root goes before the lock, so the state does not name a folder it has stopped holding.
    // m_options may stay, since it is compared only while m_root is set.
    state.m_root.reset();
    state.m_lock.reset();
}

QString CloudCoreState::dataRootFor(const QString& projectId)
{
    return appDataFolder() + QStringLiteral("/cloud/") + projectId;
}

QString CloudCoreState::lockFileFor(const QString& projectId)
{
    return dataRootFor(projectId) + QStringLiteral("/kavisto.lock");
}

// A second check under the same name replaces the first. One set after a successful initialize()
// does not run on repeated calls, which return early.
void CloudCoreState::setStartCheck(const QString& name, StartCheck check)
{
    m_startChecks[name] = std::move(check);
}

std::optional<CloudCoreError> CloudCoreState::initialize(const CloudCoreOptions& options)
{
    // A set root means an earlier call succeeded. Equal options succeed again without repeating
    // the folders, lock or checks.
    if (m_root) {
        if (options == m_options)
            return std::nullopt;
        return CloudCoreError{error_code::duplicateApp,
                              QStringLiteral("A cloud app named \"[DEFAULT]\" already exists with other options")};
    }
    // The project id names a folder: one plain segment only.
    const QString& id = options.projectId;
    // The id is appended to a path as it is: ".." would make the app's own data folder the root,
    // and an empty id the folder shared by all projects.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/'))
        || id.contains(QLatin1Char('\\')) || id.contains(QChar(0)))
        return CloudCoreError{error_code::invalidArgument,
                              QStringLiteral("The cloud options' projectId \"%1\" is not a valid project id").arg(id)};
    // Without this, appDataFolder() would yield "/kavisto", a folder at the top of the file
    // system.
    if (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty())
        return CloudCoreError{error_code::unavailable, QStringLiteral("No data location to keep the cloud store in")};

    const QString root = dataRootFor(id);
    if (!makeDataRoot(root))
        return CloudCoreError{error_code::unavailable,
                              QStringLiteral("Cannot open or create the cloud data folder %1").arg(root)};

    // One process per profile: a second one would overwrite the first one's writes. A lock left
    // by a process that has ended is taken over.
    auto lock = std::make_unique<QLockFile>(lockFileFor(id));
    // Zero means age alone does not make a lock stale. With Qt's default of 30 seconds, another
    // process could take the lock from an application that is still running.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError)
            return CloudCoreError{error_code::failedPrecondition, runningInstanceText(*lock)};
        return CloudCoreError{error_code::unavailable,
                              QStringLiteral("Cannot create the lock file %1").arg(lockFileFor(id))};
    }
    private_files::restrictToOwner(lockFileFor(id));
    // Checked after the lock, so a second start on this profile hears that one is running.
    for (const auto& [name, check] : m_startChecks) {
        // Returning here destroys the local lock object, which releases the file for the next
        // attempt.
        if (auto error = check())
            return error;
    }

    m_lock = std::move(lock);
    qAddPostRoutine(&CloudCoreState::endRun);
    m_root = QFileInfo(root).absoluteFilePath();
    m_options = options;
    return std::nullopt;
}

} // namespace kv::cloud
