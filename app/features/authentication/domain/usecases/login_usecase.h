#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

namespace kv::auth {

class LoginUsecase {
public:
    explicit LoginUsecase(AuthenticationRepo& repo) : m_repo(repo) {}
    QCoro::Task<core::Result<UserModel>> call(QString emailAddress, QString password)
    {
        return m_repo.login(std::move(emailAddress), std::move(password));
    }

private:
    AuthenticationRepo& m_repo;
};

} // namespace kv::auth
