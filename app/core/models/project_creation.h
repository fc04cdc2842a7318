// A new project always comes with its owner's access record, the only way it reaches the owner's
// list. Both are created in the same batch or transaction and neither replaces a document, so
// either both are stored or neither is.
#pragma once

#include "core/cloud/firestore.h"
#include "core/models/collection_names.h"
#include "core/models/project_model.h"
#include "core/models/user_access_model.h"

namespace kv::core {

// Adds the project and the owner's "admin" access record to `writes`, a cloud::WriteBatch or a
// cloud::Transaction; its commit then fails with "already-exists" if either document exists.
template <class Writes>
void addProjectCreation(Writes& writes, const cloud::Firestore& db, const QString& ownerId,
                        const ProjectModel& project, const DateTime& grantedAt)
{
    const UserAccessModel access(ownerId, project.id(), QStringLiteral("admin"), grantedAt);
    writes.create(db.collection(collections::projects).doc(project.id()), project.toMap());
    writes.create(db.collection(collections::userAccess).doc(access.documentId()), access.toMap());
}

} // namespace kv::core
