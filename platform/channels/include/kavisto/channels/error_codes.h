// The error codes that cross a channel. Plug-ins answer with them and the app tests for them,
// so both sides spell each one from here.
#pragma once

#include <QLatin1StringView>

namespace kv::error_code {

// Answered by the messenger and the channels themselves.
inline constexpr QLatin1StringView noHandler{"no-handler"};
inline constexpr QLatin1StringView noReply{"no-reply"};
inline constexpr QLatin1StringView noEngine{"no-engine"};
inline constexpr QLatin1StringView engineEnded{"engine-ended"};
inline constexpr QLatin1StringView decodeError{"decode-error"};
inline constexpr QLatin1StringView internalError{"internal-error"};
// A platform answer of the wrong shape, found by the app.
inline constexpr QLatin1StringView invalidReply{"invalid-reply"};
// A method the plug-in does not have.
inline constexpr QLatin1StringView notImplemented{"not-implemented"};
// A stream that cannot do what its listener asked.
inline constexpr QLatin1StringView streamError{"error"};

// The cloud plug-ins.
inline constexpr QLatin1StringView notFound{"not-found"};
inline constexpr QLatin1StringView alreadyExists{"already-exists"};
inline constexpr QLatin1StringView aborted{"aborted"};
inline constexpr QLatin1StringView invalidArgument{"invalid-argument"};
inline constexpr QLatin1StringView permissionDenied{"permission-denied"};
inline constexpr QLatin1StringView unavailable{"unavailable"};
inline constexpr QLatin1StringView failedPrecondition{"failed-precondition"};
inline constexpr QLatin1StringView dataLoss{"data-loss"};
inline constexpr QLatin1StringView duplicateApp{"duplicate-app"};
inline constexpr QLatin1StringView internal{"internal"};
inline constexpr QLatin1StringView unknown{"unknown"};
inline constexpr QLatin1StringView unimplemented{"unimplemented"};

// File storage.
inline constexpr QLatin1StringView objectNotFound{"object-not-found"};
inline constexpr QLatin1StringView unauthorized{"unauthorized"};
inline constexpr QLatin1StringView canceled{"canceled"};
inline constexpr QLatin1StringView quotaExceeded{"quota-exceeded"};
// Named by the album image uploads, which tell the user each storage code in words.
inline constexpr QLatin1StringView forbidden{"forbidden"};
inline constexpr QLatin1StringView unauthenticated{"unauthenticated"};

// The key-value store.
inline constexpr QLatin1StringView storeError{"store-error"};

} // namespace kv::error_code
