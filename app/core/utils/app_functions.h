// Small helpers shared by the features.
#pragma once

#include "core/theme/app_theme.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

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
    // For each file, in order: a JPEG copy at most 1080 px wide (quality 70, upright, EXIF
    // kept less the orientation), or the file itself when it is not a ".jpg/.jpeg/.png/.webp"
    // picture that decodes. The copies of one call sit in one new folder under the temporary
    // folder ("kavisto-compressed-XXXXXX") under their inputs' base names; they and that folder
    // are the caller's to delete. The work runs on a worker thread. Throws "Unable to get
    // temporary directory" when there is no temporary folder.
    static QCoro::Task<QStringList> compressFiles(QStringList paths);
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
    static QString shareLinkBase();
    // The customer link of a shared album: base + "/app/albums/" + PIN, joined as is.
    static QString generateShareUrl(const QString& sharePin);
    // The client's photo-selection link: base + "/app/projects/" + id + "/photo-selection".
    static QString generatePhotoSelectionUrl(const QString& projectId);
};

} // namespace kv::core
