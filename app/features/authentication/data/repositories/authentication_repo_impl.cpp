#include "features/authentication/data/repositories/authentication_repo_impl.h"

namespace kv::auth {

QCoro::Task<core::Result<UserModel>> AuthenticationRepoImpl::login(QString emailAddress, QString password)
{
    co_return co_await m_datasource.login(std::move(emailAddress), std::move(password));
}

QCoro::Task<core::Result<UserModel>> AuthenticationRepoImpl::signUpExtended(SignupDetails details)
{
    co_return co_await m_datasource.signupExtended(std::move(details));
}

QCoro::Task<core::Result<UserModel>> AuthenticationRepoImpl::getUser(QString userId)
{
    co_return co_await m_datasource.getUser(std::move(userId));
}

QCoro::Task<core::Result<bool>> AuthenticationRepoImpl::forgotPassword()
{
    co_return co_await m_datasource.forgotPassword();
}

} // namespace kv::auth
