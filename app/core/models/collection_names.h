// The document collections of the accounts, projects, distributions and portfolios.
#pragma once

#include <QString>

namespace kv::core::collections {

inline const QString users = QStringLiteral("users");
// One entry per e-mail address: keeps one account per address even when sign-ups overlap.
inline const QString userEmails = QStringLiteral("user-emails");
inline const QString projects = QStringLiteral("projects");
// "<userId>_<projectId>": the grant that puts a project in its user's list.
inline const QString userAccess = QStringLiteral("user-access");
// One document per project, named by the project id: the raw and uploaded trees and the PIN.
inline const QString photoSelection = QStringLiteral("photo_selection");
// One document per portfolio, under a generated id, holding its owner's "userId".
inline const QString portfolios = QStringLiteral("portfolios");
// One document per project by convention, found by its "projectId"; the id is its "id" field.
inline const QString distributions = QStringLiteral("distributions");

} // namespace kv::core::collections
