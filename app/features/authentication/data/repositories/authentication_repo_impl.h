/*
 * Binds the abstract repository to the remote data source, so the use cases can depend on the
 * interface alone and the source can be shared with other owners.
 */
#pragma once

#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/domain/repositories/authentication_repo.h"

namespace kv::auth {

class AuthenticationRepoImpl : public AuthenticationRepo {
public:
    explicit AuthenticationRepoImpl(std::shared_ptr<AuthenticationRemoteDatasource> datasource)
        : m_datasource(std::move(datasource))
    {
    }

    QCoro::Task<core::Result<core::UserModel>> login(QString emailAddress, QString password) override;
    QCoro::Task<core::Result<core::UserModel>> signUpExtended(SignupDetails details) override;
    QCoro::Task<core::Result<core::UserModel>> getUser(QString userId) override;
    QCoro::Task<core::Result<bool>> forgotPassword() override;

private:
    // The overrides dereference this without a check, so it must be non-null before the first
    // call.
    std::shared_ptr<AuthenticationRemoteDatasource> m_datasource;
};

} // namespace kv::auth
