// Account passwords as Argon2id hash texts (libsodium's "$argon2id$..." encoded form).
#pragma once

#include <QString>

namespace kv::core {

class PasswordHasher {
public:
    // A fresh salt each call, so one password hashes to different texts.
    static QString hash(const QString& password);
    // True for a well-formed Argon2id text; a clear-text password never takes this form.
    static bool isHashed(const QString& stored);
    static bool verify(const QString& password, const QString& stored);
    // Exact comparison with a clear-text password of an older record, in constant time.
    static bool matchesClearText(const QString& password, const QString& stored);
};

} // namespace kv::core
