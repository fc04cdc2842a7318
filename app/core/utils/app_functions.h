// Small helpers shared by the features.
#pragma once

#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace kv::core {

class AppFunctions {
public:
    // The signed-in user's JSON text under "stored_user" (no password in it). Errors of the
    // key-value store reach the caller.
    static QCoro::Task<void> storeUser(QString userJson);
    static QCoro::Task<std::optional<QString>> getStoredUser();
    static QCoro::Task<void> clearStoredUser();

    static void showToast(const QString& message);
    // Puts the text on the clipboard; answers true at once.
    static bool copyToClipboard(const QString& text);
    // Six digits, 100000 to 999999, from a cryptographic random source: the client's access PIN.
    static QString generateProjectPIN();
    // The single-line width of `text` in `style`, plus 50.
    static double computeTextWidth(const QString& text, const NormalTextStyle& style);

    static inline const QString kStoredUserKey = QStringLiteral("stored_user");
};

class KeyboardTrackerService {
public:
    // Either Shift key held right now.
    static bool isShiftKeyPressed();
};

class AppConfig {
public:
    // The customer link of a shared album: base + "/app/albums/" + PIN, joined as is.
    static QString generateShareUrl(const QString& sharePin);
};

} // namespace kv::core
