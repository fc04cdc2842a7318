/*
 * Passes a sign-up to the repository as one record. The details arrive by value, so a caller that
 * retries can keep its own copy and send it again.
 */
#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

#include <memory>

namespace kv::auth {

class SignupUsecase {
public:
    explicit SignupUsecase(std::shared_ptr<AuthenticationRepo> repo) : m_repo(std::move(repo)) {}
    QCoro::Task<core::Result<core::UserModel>> callExtended(SignupDetails details)
    {
        return m_repo->signUpExtended(std::move(details));
    }

private:
    std::shared_ptr<AuthenticationRepo> m_repo;
};

} // namespace kv::auth
