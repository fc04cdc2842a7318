// The account store: the "users" collection, where this class itself checks passwords.
#pragma once

#include "core/cloud/firestore.h"
#include "core/errors/result.h"
#include "core/models/user_model.h"
#include "features/authentication/domain/entities/signup_details.h"

#include <QCoroTask>

namespace kv::auth {

class AuthenticationRemoteDatasource {
public:
    explicit AuthenticationRemoteDatasource(cloud::Firestore firestore) : m_firestore(std::move(firestore)) {}

    QCoro::Task<core::Result<core::UserModel>> login(QString emailAddress, QString password);
    // Creates the user, the default project and its access record in one transaction.
    QCoro::Task<core::Result<core::UserModel>> signupExtended(SignupDetails details);
    QCoro::Task<core::Result<core::UserModel>> getUser(QString userId);
    // No reset service answers: always no.
    QCoro::Task<core::Result<bool>> forgotPassword();

private:
    cloud::Firestore m_firestore;
};

} // namespace kv::auth
