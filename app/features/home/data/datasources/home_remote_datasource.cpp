#include "features/home/data/datasources/home_remote_datasource.h"

#include "core/cloud/cloud_exception.h"
#include "core/cloud/timestamp.h"
#include "core/cloud/value_fields.h"
#include "core/utils/date_time.h"

#include <QDebug>
#include <QHash>

#include <exception>
#include <stdexcept>

namespace kv::home {
namespace {

const QString kProjects = QStringLiteral("projects");
const QString kUserAccess = QStringLiteral("user-access");
const QString kUsers = QStringLiteral("users");
// Enough for any burst of projects made within the same milliseconds.
constexpr int kMaxIdAttempts = 1000;

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The id of the next millisecond; ids are creation times in milliseconds.
QString nextProjectId(const QString& id)
{
    bool numeric = false;
    const qint64 millis = id.toLongLong(&numeric);
    if (!numeric)
        throw std::invalid_argument("project id \"" + id.toStdString() + "\" is taken and is not a time");
    return QString::number(millis + 1);
}

ProjectEntity withId(const ProjectEntity& project, QString id)
{
    return ProjectEntity(std::move(id), project.name(), project.imageUrl(), project.createdAt(), project.updatedAt());
}

bool holdsProject(const cloud::DocumentSnapshot& snapshot, const ProjectModel& project)
{
    if (!snapshot.exists())
        return false;
    try {
        return ProjectModel::fromMap(HomeRemoteDatasource::normalizeFirestoreMap(snapshot.data())) == project;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes the project without ever replacing another one. Finding this very project already
// stored (an earlier attempt that timed out but went through) counts as written.
QCoro::Task<ProjectEntity> createProjectDocument(cloud::Firestore firestore, ProjectEntity project)
{
    for (int attempt = 0; attempt < kMaxIdAttempts; ++attempt) {
        const cloud::DocumentReference ref = firestore.collection(kProjects).doc(project.id());
        try {
            auto creating = ref.create(project.toMap());
            co_await creating;
            co_return project;
        } catch (const cloud::FirestoreException& error) {
            if (error.code() != QLatin1String("already-exists"))
                throw;
        }
        auto reading = ref.get();
        const cloud::DocumentSnapshot existing = co_await reading;
        if (holdsProject(existing, project))
            co_return project;
        project = withId(project, nextProjectId(project.id()));
    }
    throw std::runtime_error("no free project id");
}

} // namespace

HomeRemoteDatasource::HomeRemoteDatasource(cloud::Firestore firestore)
    : m_firestore(std::move(firestore))
{
}

cloud::Fields HomeRemoteDatasource::normalizeFirestoreMap(const cloud::Fields& data)
{
    cloud::Fields copy = data;
    for (auto& [key, value] : copy) {
        if (!key.isString())
            continue;
        if (key.toString() != QLatin1String("createdAt") && key.toString() != QLatin1String("updatedAt"))
            continue;
        if (const auto stamp = cloud::Timestamp::fromValue(value))
            value = Value(core::DateTime::fromTimestamp(stamp->seconds, stamp->nanoseconds).toIsoString());
    }
    return copy;
}

QCoro::Task<cloud::QuerySnapshot> HomeRemoteDatasource::fetchProjectsByIds(QStringList ids)
{
    auto querying = m_firestore.collection(kProjects).whereDocumentIdIn(std::move(ids)).get();
    co_return co_await querying;
}

QCoro::Task<core::Result<QList<ProjectModel>>> HomeRemoteDatasource::getProjects(QString userId)
{
    try {
        // Tasks are held in locals before they are awaited: GCC 12 mishandles temporaries inside
        // a co_await expression.
        auto listingAccess = m_firestore.collection(kUserAccess).where(QStringLiteral("userId"), Value(userId)).get();
        const cloud::QuerySnapshot access = co_await listingAccess;
        QStringList projectIds;
        for (const cloud::DocumentSnapshot& record : access.docs()) {
            const auto projectId = cloud::fieldString(record.data(), QStringLiteral("projectId"));
            if (!projectId)
                throw std::invalid_argument("access record " + record.id().toStdString()
                                            + " has no text \"projectId\"");
            projectIds << *projectId;
        }
        QList<ProjectModel> projects;
        QHash<QString, qsizetype> positionById;
        for (qsizetype start = 0; start < projectIds.size(); start += kIdsPerQuery) {
            auto fetching = fetchProjectsByIds(projectIds.mid(start, kIdsPerQuery));
            const cloud::QuerySnapshot found = co_await fetching;
            for (const cloud::DocumentSnapshot& document : found.docs()) {
                ProjectModel project = ProjectModel::fromMap(normalizeFirestoreMap(document.data()));
                // One entry per id, at its first position, holding the copy read last.
                const auto known = positionById.constFind(project.id());
                if (known != positionById.constEnd()) {
                    projects[*known] = std::move(project);
                } else {
                    positionById.insert(project.id(), projects.size());
                    projects.append(std::move(project));
                }
            }
        }
        co_return projects;
    } catch (const std::exception& error) {
        co_return core::makeServerFailure(QStringLiteral("Failed to fetch projects: ") + errorText(error));
    }
}

QCoro::Task<core::Result<ProjectEntity>> HomeRemoteDatasource::createProject(QString userId, ProjectEntity project)
{
    try {
        const cloud::Firestore firestore = m_firestore;
        auto readingUser = firestore.collection(kUsers).doc(userId).get();
        const cloud::DocumentSnapshot user = co_await readingUser;
        if (!user.exists())
            co_return core::makeServerFailure(QStringLiteral("User not found"));
        auto creating = createProjectDocument(firestore, std::move(project));
        const ProjectEntity stored = co_await creating;
        auto granting =
            writeUserAccess(firestore, UserAccessModel(userId, stored.id(), QStringLiteral("admin"), core::DateTime::now()));
        co_await granting;
        co_return stored;
    } catch (const std::exception& error) {
        co_return core::makeServerFailure(QStringLiteral("Failed to create new project: ") + errorText(error));
    }
}

QCoro::Task<bool> HomeRemoteDatasource::createUserAccess(UserAccessModel access)
{
    auto granting = writeUserAccess(m_firestore, std::move(access));
    co_return co_await granting;
}

QCoro::Task<bool> HomeRemoteDatasource::writeUserAccess(cloud::Firestore firestore, UserAccessModel access)
{
    try {
        auto writing = firestore.collection(kUserAccess).doc(access.documentId()).set(access.toMap());
        co_await writing;
        co_return true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "Failed to create user access" << errorText(error);
    } catch (...) {
        qWarning().noquote() << "Failed to create user access";
    }
    co_return false;
}

QCoro::Task<core::Result<bool>> HomeRemoteDatasource::updateProject(QString userId, ProjectModel project)
{
    try {
        const cloud::Firestore firestore = m_firestore;
        const QString accessId = userId + QLatin1Char('_') + project.id();
        qInfo().noquote() << "doc: " + accessId;
        auto readingAccess = firestore.collection(kUserAccess).doc(accessId).get();
        const cloud::DocumentSnapshot access = co_await readingAccess;
        if (!access.exists())
            co_return core::makeServerFailure(QStringLiteral("You don't have access to this project"));
        auto updating = firestore.collection(kProjects).doc(project.id()).update(project.toMap());
        co_await updating;
        co_return true;
    } catch (const std::exception& error) {
        co_return core::makeServerFailure(QStringLiteral("Failed to update project: ") + errorText(error));
    }
}

} // namespace kv::home
