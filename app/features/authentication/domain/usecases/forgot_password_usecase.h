#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

namespace kv::auth {

class ForgotPasswordUsecase {
public:
    explicit ForgotPasswordUsecase(AuthenticationRepo& repo) : m_repo(repo) {}
    QCoro::Task<core::Result<bool>> call() { return m_repo.forgotPassword(); }

private:
    AuthenticationRepo& m_repo;
};

} // namespace kv::auth
