/*
 * Wraps the repository's password reset as one callable step; it takes no address and passes the
 * task through unchanged.
 */
#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

#include <memory>

namespace kv::auth {

class ForgotPasswordUsecase {
public:
    explicit ForgotPasswordUsecase(std::shared_ptr<AuthenticationRepo> repo) : m_repo(std::move(repo)) {}
    QCoro::Task<core::Result<bool>> call() { return m_repo->forgotPassword(); }

private:
    std::shared_ptr<AuthenticationRepo> m_repo;
};

} // namespace kv::auth
