// A studio user's account record. A value: built once, never changed.
#pragma once

#include <QString>

#include <optional>

namespace kv::core {

using OptionalText = std::optional<QString>;

// The whole record as an aggregate, so it can be built with designated initialisers and copied or
// compared in one step. Keep the member order in line with UserModel::fromMap, because C++
// requires designators to follow the order of declaration.
struct UserFields {
    QString id;
    QString displayName;
    // nullopt means absent and differs from a present but empty text; the plain QString members
    // cannot make that distinction.
    OptionalText profileUrl;
    QString emailAddress;
    // A salted one-way hash; empty when read from the stored signed-in user.
    QString password;
    OptionalText mobileNumber;
    OptionalText userType;
    OptionalText studioName;
    OptionalText websiteUrl;
    OptionalText referralSource;

    // The password takes part, so a record with its hash and the same record without it are
    // unequal.
    bool operator==(const UserFields&) const = default;
};

class UserEntity {
public:
    UserEntity() = default;
    explicit UserEntity(UserFields fields) : m_fields(std::move(fields)) {}

    const QString& id() const { return m_fields.id; }
    const QString& displayName() const { return m_fields.displayName; }
    const OptionalText& profileUrl() const { return m_fields.profileUrl; }
    const QString& emailAddress() const { return m_fields.emailAddress; }
    const QString& password() const { return m_fields.password; }
    const OptionalText& mobileNumber() const { return m_fields.mobileNumber; }
    const OptionalText& userType() const { return m_fields.userType; }
    const OptionalText& studioName() const { return m_fields.studioName; }
    const OptionalText& websiteUrl() const { return m_fields.websiteUrl; }
    const OptionalText& referralSource() const { return m_fields.referralSource; }

    // The record as a whole, for comparing it or for making a changed copy, as
    // UserModel::withPassword does.
    const UserFields& fields() const { return m_fields; }

private:
    UserFields m_fields;
};

} // namespace kv::core
