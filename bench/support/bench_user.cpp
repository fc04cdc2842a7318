/*
 * Rebuilds the service registry, signs up a studio account directly through the data source and
 * logs it in through the authentication container. The sign-up yields the id by which the login is
 * then recognised.
 */
#include "bench_user.h"

#include "bench_measure.h"
#include "container/injection_container.h"
#include "core/cloud/firestore.h"
#include "core/di/service_locator.h"
#include "core/services/signed_in_user_service.h"
#include "features/authentication/data/datasources/authentication_remote_datasource.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"

#include <stdexcept>

namespace kv::bench {

QCoro::Task<QString> signInBenchStudio(QString email)
{
    const QString password = QStringLiteral("bench-pass");
    // Emptied before init() fills it, so that nothing registered by an earlier run is carried
    // over.
    core::sl.reset();
    container::init();
    auth::AuthenticationRemoteDatasource accounts{cloud::Firestore::instance()};
    const auto made = co_await accounts.signupExtended(auth::SignupDetails{
        .displayName = QStringLiteral("Bench Studio"), .emailAddress = email, .password = password,
        .mobileNumber = QStringLiteral("0123456789"), .userType = QStringLiteral("Studio"),
        .studioName = QStringLiteral("Bench"), .referralSource = QStringLiteral("Google Search")});
    if (!made.isValue())
        throw std::runtime_error("sign-up failed: " + made.failure()->message().toStdString());
    const QString userId = made.value().id();
    core::sl.get<auth::AuthenticationBloc>().add(auth::LoginEvent{{}, email, password});
    // The login's outcome is not returned by add(), so the user service is polled every 10 ms
    // until it holds the new id. After 30 seconds this counts as failed.
    if (!co_await waitUntil([userId] { return core::sl.get<core::SignedInUserService>().userId() == userId; }, 30000))
        throw std::runtime_error("sign-in failed");
    co_return userId;
}

} // namespace kv::bench
