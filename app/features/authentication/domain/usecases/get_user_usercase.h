/*
 * Fetches a user by id through the repository; the account bloc runs it to verify a stored user
 * before restoring the session.
 */
#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

#include <memory>

namespace kv::auth {

class GetUserUsercase {
public:
    explicit GetUserUsercase(std::shared_ptr<AuthenticationRepo> repo) : m_repo(std::move(repo)) {}
    QCoro::Task<core::Result<core::UserModel>> call(QString userId) { return m_repo->getUser(std::move(userId)); }

private:
    std::shared_ptr<AuthenticationRepo> m_repo;
};

} // namespace kv::auth
