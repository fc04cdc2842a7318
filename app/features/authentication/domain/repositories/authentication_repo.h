/*
 * Declares the account operations that the use cases depend on, without tying them to a source of
 * data. Each one yields a Result through a coroutine task, so failure can arrive as a value as
 * well as an exception.
 */
#pragma once

#include "core/errors/result.h"
#include "core/models/user_model.h"
#include "features/authentication/domain/entities/signup_details.h"

#include <QCoroTask>

namespace kv::auth {

class AuthenticationRepo {
public:
    // Lets an implementation be destroyed through a pointer to this base.
    virtual ~AuthenticationRepo() = default;

    virtual QCoro::Task<core::Result<core::UserModel>> login(QString emailAddress, QString password) = 0;
    virtual QCoro::Task<core::Result<core::UserModel>> signUpExtended(SignupDetails details) = 0;
    virtual QCoro::Task<core::Result<core::UserModel>> getUser(QString userId) = 0;
    virtual QCoro::Task<core::Result<bool>> forgotPassword() = 0;
};

} // namespace kv::auth
