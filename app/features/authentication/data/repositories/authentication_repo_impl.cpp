/*
 * Forwards each account request to the shared remote data source and hands back that source's task
 * as it is. Arguments are moved through, and no retry, caching or error mapping happens here, so
 * results and exceptions reach the awaiting caller unchanged.
 */
#include "features/authentication/data/repositories/authentication_repo_impl.h"

namespace kv::auth {

QCoro::Task<core::Result<core::UserModel>> AuthenticationRepoImpl::login(QString emailAddress, QString password)
{
    return m_datasource->login(std::move(emailAddress), std::move(password));
}

QCoro::Task<core::Result<core::UserModel>> AuthenticationRepoImpl::signUpExtended(SignupDetails details)
{
    return m_datasource->signupExtended(std::move(details));
}

QCoro::Task<core::Result<core::UserModel>> AuthenticationRepoImpl::getUser(QString userId)
{
    return m_datasource->getUser(std::move(userId));
}

QCoro::Task<core::Result<bool>> AuthenticationRepoImpl::forgotPassword()
{
    return m_datasource->forgotPassword();
}

} // namespace kv::auth
