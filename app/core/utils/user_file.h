// The gate every file that a user names passes before the program opens it (picked pictures,
// uploads, hand-overs, distribution photos, imports): only a regular file, symbolic links
// followed, within the caller's size bound. Decided from the file's metadata alone, before a
// single byte is read, so a FIFO cannot block a worker, a device cannot be read without end and
// a huge file is never loaded.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <stdexcept>

namespace kv::core {

// The largest picture file that the image work takes (far above any camera's photo).
inline constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;
// The largest file an import copies into a project.
inline constexpr qint64 kMaxImportFileBytes = 8LL * 1024 * 1024 * 1024;

struct UserFileRefusal {
    enum class Kind { missing, notRegular, tooLarge, unreadable };
    Kind kind;
    // The file's length when it is a regular file, else 0.
    qint64 size = 0;
    // Why, as the user reads it: "Not a regular file: /x/y.jpg".
    QString message;
};

// Thrown by requireUserFile; what() is the refusal's message.
class UserFileRefused : public std::runtime_error {
public:
    explicit UserFileRefused(UserFileRefusal refusal);
    const UserFileRefusal& refusal() const { return m_refusal; }

private:
    UserFileRefusal m_refusal;
};

// None when `path` is a regular file of at most `maxBytes`.
std::optional<UserFileRefusal> checkUserFile(const QString& path, qint64 maxBytes);

// The file's length; throws UserFileRefused otherwise.
qint64 requireUserFile(const QString& path, qint64 maxBytes);

} // namespace kv::core
