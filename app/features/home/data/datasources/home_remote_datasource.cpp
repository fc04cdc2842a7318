/*
 * Reads and writes a user's projects in the document database, where access records tie users to
 * projects. Listing goes from the access records to the project ids and then to the projects in
 * groups; creating checks the user and commits project and access record in one batch; updating
 * first looks for the access record. Whatever is thrown on the way is caught in the public methods
 * and answered as a failure result.
 */
#include "features/home/data/datasources/home_remote_datasource.h"

#include "core/cloud/cloud_exception.h"
#include "core/cloud/stored_dates.h"
#include "core/cloud/value_fields.h"
#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/models/collection_names.h"
#include "core/models/project_creation.h"
#include "core/utils/date_time.h"
#include "kavisto/channels/error_codes.h"

#include <QHash>

#include <exception>
#include <stdexcept>

namespace kv::home {
namespace {

namespace collections = core::collections;

// Enough for any burst of projects made within the same milliseconds.
constexpr int kMaxIdAttempts = 1000;

// The id of the next millisecond; ids are creation times in milliseconds.
QString nextProjectId(const QString& id)
{
    bool numeric = false;
    // Text that is no number, or one too large for 64 bits, clears the flag and ends the creation
    // with an error. "1700000000000" becomes "1700000000001".
    const qint64 millis = id.toLongLong(&numeric);
    if (!numeric)
        throw std::invalid_argument("project id \"" + id.toStdString() + "\" is taken and is not a time");
    return QString::number(millis + 1);
}

// Only the id changes; createdAt stays, so after a move the two may no longer name the same
// millisecond.
ProjectEntity withId(const ProjectEntity& project, QString id)
{
    return ProjectEntity(std::move(id), project.name(), project.imageUrl(), project.createdAt(), project.updatedAt());
}

// A stored document that cannot be read as a project counts as a different one, so the caller
// moves on to the next id instead of failing.
bool holdsProject(const cloud::DocumentSnapshot& snapshot, const core::ProjectModel& project)
{
    if (!snapshot.exists())
        return false;
    try {
        return core::ProjectModel::fromMap(cloud::normalizeFirestoreMap(snapshot.data())) == project;
    } catch (const std::exception&) {
        return false;
    }
}

// Creates the project together with the owner's access record, never replacing a document.
// Another project holding the id moves the project on to the next free millisecond; finding
// this very project stored (an earlier attempt that timed out but went through) counts as done.
// An access record in the way with no project behind it is an error.
QCoro::Task<ProjectEntity> createProjectWithAccess(cloud::Firestore firestore, QString userId, ProjectEntity project)
{
    for (int attempt = 0; attempt < kMaxIdAttempts; ++attempt) {
        // Every attempt needs a new batch, as the id inside it may have changed. With ids 100 and
        // 101 held by other projects, the third attempt stores 102.
        cloud::WriteBatch batch = firestore.batch();
        core::addProjectCreation(batch, firestore, userId, project, core::DateTime::now());
        // Keeps the error beyond the handler, because co_await is not allowed inside a catch block
        // and the lookup below has to wait.
        std::exception_ptr taken;
        try {
            co_await batch.commit();
            co_return project;
        } catch (const cloud::FirestoreException& error) {
            if (error.code() != error_code::alreadyExists)
                throw;
            taken = std::current_exception();
        }
        // The error alone does not tell which of the two documents was in the way; reading the
        // project does.
        const cloud::DocumentSnapshot existing = co_await firestore.collection(collections::projects).doc(project.id()).get();
        if (holdsProject(existing, project))
            co_return project;
        if (!existing.exists())
            std::rethrow_exception(taken);
        project = withId(project, nextProjectId(project.id()));
    }
    throw std::runtime_error("no free project id");
}

} // namespace

HomeRemoteDatasource::HomeRemoteDatasource(cloud::Firestore firestore)
    : m_firestore(std::move(firestore))
{
}

QCoro::Task<cloud::QuerySnapshot> HomeRemoteDatasource::fetchProjectsByIds(QStringList ids)
{
    co_return co_await m_firestore.collection(collections::projects).whereDocumentIdIn(std::move(ids)).get();
}

QCoro::Task<core::Result<QList<core::ProjectModel>>> HomeRemoteDatasource::getProjects(QString userId)
{
    try {
        const cloud::QuerySnapshot access =
            co_await m_firestore.collection(collections::userAccess).where(QStringLiteral("userId"), Value(userId)).get();
        QStringList projectIds;
        for (const cloud::DocumentSnapshot& record : access.docs()) {
            const auto projectId = cloud::fieldString(record.data(), QStringLiteral("projectId"));
            // One malformed record fails the whole listing rather than leaving a project out
            // unnoticed.
            if (!projectId)
                throw std::invalid_argument("access record " + record.id().toStdString()
                                            + " has no text \"projectId\"");
            projectIds << *projectId;
        }
        QList<core::ProjectModel> projects;
        // Positions stay valid because the list is only appended to or overwritten in place.
        QHash<QString, qsizetype> positionById;
        // 23 ids go out as groups of 10, 10 and 3, and no ids means no query and an empty list. An
        // id repeated in two groups is read twice, which the lookup below merges. An id without a
        // stored project adds nothing.
        for (qsizetype start = 0; start < projectIds.size(); start += kIdsPerQuery) {
            const cloud::QuerySnapshot found = co_await fetchProjectsByIds(projectIds.mid(start, kIdsPerQuery));
            for (const cloud::DocumentSnapshot& document : found.docs()) {
                core::ProjectModel project = core::ProjectModel::fromMap(cloud::normalizeFirestoreMap(document.data()));
                // One entry per id, at its first position, holding the copy read last.
                const auto known = positionById.constFind(project.id());
                if (known != positionById.constEnd()) {
                    projects[*known] = std::move(project);
                } else {
                    // The size before the append is the index the project is about to take, and
                    // its id has to be read before the project is moved away.
                    positionById.insert(project.id(), projects.size());
                    projects.append(std::move(project));
                }
            }
        }
        co_return projects;
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Failed to fetch projects: "), std::current_exception());
    }
}

QCoro::Task<core::Result<ProjectEntity>> HomeRemoteDatasource::createProject(QString userId, ProjectEntity project)
{
    try {
        // A copy held by the coroutine, so the steps after a wait do not read the member.
        const cloud::Firestore firestore = m_firestore;
        const cloud::DocumentSnapshot user = co_await firestore.collection(collections::users).doc(userId).get();
        if (!user.exists())
            co_return core::makeServerFailure(QStringLiteral("User not found"));
        co_return co_await createProjectWithAccess(firestore, userId, std::move(project));
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Failed to create new project: "), std::current_exception());
    }
}

QCoro::Task<core::Result<bool>> HomeRemoteDatasource::updateProject(QString userId, core::ProjectModel project)
{
    try {
        const cloud::Firestore firestore = m_firestore;
        // Access is looked up by document id here, not by field as in getProjects(): user "u1" and
        // project "17" need a record stored as "u1_17".
        const QString accessId = userId + QLatin1Char('_') + project.id();
        qCDebug(lcProjects).noquote() << "doc: " + accessId;
        const cloud::DocumentSnapshot access = co_await firestore.collection(collections::userAccess).doc(accessId).get();
        if (!access.exists())
            co_return core::makeServerFailure(QStringLiteral("You don't have access to this project"));
        // An update changes an existing document and does not create one, so a project that is
        // gone ends in the failure below.
        co_await firestore.collection(collections::projects).doc(project.id()).update(project.toMap());
        co_return true;
    } catch (...) {
        co_return core::serverFailureOf(QStringLiteral("Failed to update project: "), std::current_exception());
    }
}

} // namespace kv::home
