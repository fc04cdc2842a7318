#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

namespace kv::auth {

class GetUserUsercase {
public:
    explicit GetUserUsercase(AuthenticationRepo& repo) : m_repo(repo) {}
    QCoro::Task<core::Result<UserModel>> call(QString userId) { return m_repo.getUser(std::move(userId)); }

private:
    AuthenticationRepo& m_repo;
};

} // namespace kv::auth
