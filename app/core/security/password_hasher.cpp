/*
 * Turns passwords into libsodium Argon2id texts and checks passwords against stored values. A
 * caller holding a stored value can ask isHashed() which kind it is, then use verify() for a hash
 * text or matchesClearText() for clear text. libsodium has to be initialised before its other
 * functions are used, so the public methods go through ensureSodium() first, verify() by way of
 * isHashed().
 */
#include "core/security/password_hasher.h"

#include <sodium.h>

#include <array>
#include <mutex>
#include <stdexcept>

namespace kv::core {

namespace {

constexpr char kPrefix[] = "$argon2id$";

void ensureSodium()
{
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

} // namespace

QString PasswordHasher::hash(const QString& password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str(out.data(), bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out.data());
}

bool PasswordHasher::isHashed(const QString& stored)
{
    ensureSodium();
    // STRBYTES counts the closing zero, so the longest text let through has STRBYTES - 1
    // characters.
    if (!stored.startsWith(QLatin1String(kPrefix)) || stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray text = stored.toLatin1();
    // -1 means the text cannot be parsed. 0 and 1 both count as hashed, so a text made with other
    // cost limits is still accepted.
    return crypto_pwhash_str_needs_rehash(text.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != -1;
}

bool PasswordHasher::verify(const QString& password, const QString& stored)
{
    if (!isHashed(stored))
        return false;
    const QByteArray text = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(text.constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

bool PasswordHasher::matchesClearText(const QString& password, const QString& stored)
{
    ensureSodium();
    // Comparing fixed-size digests keeps the time independent of where the texts differ.
    const auto digest = [](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        std::array<unsigned char, crypto_generichash_BYTES> out{};
        crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                           quint64(bytes.size()), nullptr, 0);
        return out;
    };
    const auto a = digest(password);
    const auto b = digest(stored);
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace kv::core
