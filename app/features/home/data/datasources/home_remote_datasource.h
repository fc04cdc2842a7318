// The projects' side of the document database: a user's projects are found through the
// "user-access" records that name them.
#pragma once

#include "core/cloud/document_snapshot.h"
#include "core/cloud/firestore.h"
#include "core/errors/result.h"
#include "core/models/project_model.h"
#include "features/home/domain/entities/project_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::home {

class HomeRemoteDatasource {
public:
    // The membership filter on document ids takes at most this many ids.
    static constexpr int kIdsPerQuery = 10;

    explicit HomeRemoteDatasource(cloud::Firestore firestore);
    virtual ~HomeRemoteDatasource() = default;

    QCoro::Task<core::Result<QList<core::ProjectModel>>> getProjects(QString userId);
    // Stores the project and the user's access record together, or neither. Answers the project
    // as stored: its id moves on to the next free millisecond when another project already holds
    // it, so an existing project is never overwritten.
    QCoro::Task<core::Result<ProjectEntity>> createProject(QString userId, ProjectEntity project);
    QCoro::Task<core::Result<bool>> updateProject(QString userId, core::ProjectModel project);

protected:
    // One membership query on "projects"; at most kIdsPerQuery ids.
    virtual QCoro::Task<cloud::QuerySnapshot> fetchProjectsByIds(QStringList ids);

private:
    cloud::Firestore m_firestore;
};

} // namespace kv::home
