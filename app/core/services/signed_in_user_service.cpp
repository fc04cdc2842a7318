/*
 * Holds the current user and announces changes and sign-out requests by signal.
 */
#include "core/services/signed_in_user_service.h"

namespace kv::core {

std::optional<QString> SignedInUserService::userId() const
{
    if (m_user)
        return m_user->id();
    return std::nullopt;
}

void SignedInUserService::setUser(std::optional<UserModel> user)
{
    // An equal user emits nothing; a different one is stored before listeners hear of it.
    if (user == m_user)
        return;
    m_user = std::move(user);
    Q_EMIT userChanged();
}

void SignedInUserService::requestSignOut(const ViewContext& from)
{
    Q_EMIT signOutRequested(from);
}

} // namespace kv::core
