/*
 * Passes a login on to the repository, moving both strings. The bloc checks their form before it
 * calls this step, and nothing is checked again here.
 */
#pragma once

#include "features/authentication/domain/repositories/authentication_repo.h"

#include <memory>

namespace kv::auth {

class LoginUsecase {
public:
    explicit LoginUsecase(std::shared_ptr<AuthenticationRepo> repo) : m_repo(std::move(repo)) {}
    QCoro::Task<core::Result<core::UserModel>> call(QString emailAddress, QString password)
    {
        return m_repo->login(std::move(emailAddress), std::move(password));
    }

private:
    std::shared_ptr<AuthenticationRepo> m_repo;
};

} // namespace kv::auth
