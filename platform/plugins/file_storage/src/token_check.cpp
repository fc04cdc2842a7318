#include "token_check.h"

#include <sodium.h>

#include <array>

namespace kv::file_storage {

namespace {

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

// Equal-length digests, so the comparison costs the same whatever the lengths of the texts.
Digest digestOf(const QByteArray& text)
{
    Digest digest;
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.constData()),
                       size_t(text.size()), nullptr, 0);
    return digest;
}

// As long as a real token (24 random bytes in unpadded base64url); never handed out.
const QByteArray& dummyToken()
{
    static const QByteArray dummy(32, '-');
    return dummy;
}

} // namespace

bool tokenMatches(const std::optional<QByteArray>& stored, const QByteArray& given)
{
    const bool known = stored.has_value() && !stored->isEmpty();
    const Digest expected = digestOf(known ? *stored : dummyToken());
    const Digest offered = digestOf(given);
    const bool same = sodium_memcmp(expected.data(), offered.data(), expected.size()) == 0;
    return known & same;
}

} // namespace kv::file_storage
