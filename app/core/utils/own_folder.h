// A folder the program reads and writes where others might plant links or files, such as the
// desktop's shared thumbnail cache. It counts as the user's own when each level below a base is
// a real folder (not a link), owned by the user and writable by no one else. Levels are opened
// one after the other, each relative to the one before, and files relative to the last, so a
// level swapped for a link on the way is never followed. Files are read only when they are
// regular and small, and are opened without blocking: a FIFO in a file's place is not waited
// on. Safe on any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace kv::core {

class OwnFolder {
public:
    enum class Missing { Fail, Create };

    struct Refusal {
        // untrusted: a link, not a folder, someone else's or writable by others.
        enum class Kind { missing, untrusted, failed };
        Kind kind = Kind::failed;
        // The level and why, as a log line tells it: "/x/thumbnails/normal: writable by others".
        QString message;
    };

    // `base` (taken as it is, links followed: it is the user's own setting), then each of
    // `levels` in turn. Missing levels, and a missing base, are made with mode 0700 when asked.
    // None, with the refusal told, when a level is missing or cannot be trusted.
    static std::optional<OwnFolder> open(const QString& base, const QStringList& levels, Missing missing,
                                         Refusal* refusal = nullptr);

    OwnFolder(OwnFolder&& other) noexcept;
    OwnFolder& operator=(OwnFolder&& other) noexcept;
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    ~OwnFolder();

    // The bytes of the regular file `name` in this folder when it holds at most `maxBytes`;
    // none when it is missing, a link, a FIFO or another special file, larger, or unreadable.
    std::optional<QByteArray> read(const QString& name, qint64 maxBytes) const;

    // Puts `bytes` in place as `name`: written to a new file of mode 0600 under a temporary name
    // in this folder, then renamed over `name`, so a reader never sees half a file. False, with
    // `why` told and nothing left behind, when that fails.
    bool replace(const QString& name, const QByteArray& bytes, QString* why = nullptr) const;

private:
    explicit OwnFolder(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor = -1;
};

} // namespace kv::core
