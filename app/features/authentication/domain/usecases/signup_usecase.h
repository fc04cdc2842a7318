#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

namespace kv::auth {

class SignupUsecase {
public:
    explicit SignupUsecase(AuthenticationRepo& repo) : m_repo(repo) {}
    QCoro::Task<core::Result<UserModel>> callExtended(SignupDetails details)
    {
        return m_repo.signUpExtended(std::move(details));
    }

private:
    AuthenticationRepo& m_repo;
};

} // namespace kv::auth
