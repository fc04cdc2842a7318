// The user record with its document map and the stored signed-in form (without password).
#pragma once

#include "core/models/user_entity.h"
#include "kavisto/channels/value.h"

#include <string>

namespace kv::core {

class UserModel : public UserEntity {
public:
    using UserEntity::UserEntity;
    UserModel() = default;

    // Every key in document order; absent values as null.
    ValueMap toMap() const;
    // Throws std::invalid_argument when a present value is not text.
    static UserModel fromMap(const ValueMap& map);

    // JSON object of the document map without "password".
    std::string toJson() const;
    // Throws std::invalid_argument for text that is not a JSON object of a user.
    static UserModel fromJson(const std::string& json);

    UserModel withPassword(QString password) const;

    // The password is shown as "***".
    QString toString() const;

    bool operator==(const UserModel& other) const { return fields() == other.fields(); }
};

size_t qHash(const UserModel& user, size_t seed = 0);

} // namespace kv::core
