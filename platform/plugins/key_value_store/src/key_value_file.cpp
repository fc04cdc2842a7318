/*
 * Keeps a map of texts in memory and as one JSON file. Each access first makes sure the file has
 * been loaded, and after one successful load works from memory. A change is made on a copy, the
 * copy is written out whole, and only a successful write makes it the map in memory, so a failed
 * write leaves the old entries in force. Errors come back as a text, and no text means success.
 */
#include "key_value_file.h"

#include "kavisto/channels/log_categories.h"
#include "kavisto/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv::plugins {

namespace {

// Reading an entry as a string would throw on another type, so a single value such as the number
// in {"a": 1} makes the whole file count as damaged. An empty object passes.
bool isTextMap(const nlohmann::ordered_json& json)
{
    if (!json.is_object())
        return false;
    for (const auto& item : json.items()) {
        if (!item.value().is_string())
            return false;
    }
    return true;
}

std::string utf8(const QString& text) { return text.toStdString(); }

// Replaces the file at once; it and the temporary file written first are readable by the owner only.
std::optional<QString> writePrivately(const QString& path, const char* data, qint64 size)
{
    QSaveFile file(path);
    // The permissions are set before the first byte is written. The chain stops at the first
    // failure, and without commit() the file already at the path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(data, size) != size || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

KeyValueFile::KeyValueFile(QString path) : m_path(std::move(path))
{
    // An earlier run may have left them readable by others.
    private_files::restrictToOwner(QFileInfo(m_path).absolutePath());
    private_files::restrictToOwner(m_path);
}

std::optional<QString> KeyValueFile::load()
{
    // The file is not read again after a successful load: a change made to it from outside goes
    // unseen, and the next save overwrites it.
    if (m_loaded)
        return std::nullopt;
    QFile file(m_path);
    if (!file.exists()) {
        m_loaded = true;
        return std::nullopt;
    }
    // An unreadable file stays unloaded: writing now would replace entries we never saw.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the key-value store %1: %2").arg(m_path, file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();

    // The false argument turns a syntax error into a discarded value instead of an exception. A
    // file of zero bytes is discarded too and so counts as damaged.
    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_discarded() && isTextMap(parsed)) {
        m_entries = std::move(parsed);
        m_loaded = true;
        return std::nullopt;
    }

    // A damaged file must not cost the user its bytes: keep a copy, then start empty.
    const QString backup = m_path + QStringLiteral(".corrupt");
    // The backup name is fixed, so a later damaged file replaces an earlier copy.
    const auto keepError = writePrivately(backup, bytes.constData(), bytes.size());
    qCWarning(lcStore).noquote() << QStringLiteral("⚠️ Key-value store %1 is not a map of texts; starting empty. %2")
                                .arg(m_path, keepError ? QStringLiteral("Keeping a copy in %1 failed: %2").arg(backup, *keepError)
                                                       : QStringLiteral("Its content is kept in %1").arg(backup));
    // Without a copy the store stays unloaded, so set and remove fail before they could overwrite
    // the damaged file. The next call tries again.
    if (keepError)
        return QStringLiteral("The key-value store %1 is damaged and could not be backed up").arg(m_path);
    m_entries = nlohmann::ordered_json::object();
    m_loaded = true;
    return std::nullopt;
}

std::optional<QString> KeyValueFile::save(const nlohmann::ordered_json& next)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!private_files::makeFolder(folder))
        return QStringLiteral("Cannot create the folder %1").arg(folder);
    const std::string text = next.dump(2) + "\n";
    if (auto error = writePrivately(m_path, text.data(), qint64(text.size())))
        return QStringLiteral("Cannot write the key-value store %1: %2").arg(m_path, *error);
    m_entries = next;
    return std::nullopt;
}

std::optional<QString> KeyValueFile::get(const QString& key, std::optional<QString>& value)
{
    if (auto error = load())
        return error;
    const auto found = m_entries.find(utf8(key));
    // A missing key is a success with no value, which differs from a stored empty text.
    value = found == m_entries.end() ? std::nullopt
                                     : std::optional<QString>(QString::fromStdString(found->get<std::string>()));
    return std::nullopt;
}

std::optional<QString> KeyValueFile::set(const QString& key, const QString& value)
{
    if (auto error = load())
        return error;
    nlohmann::ordered_json next = m_entries;
    // A new key goes to the end of the file; an existing one keeps its place.
    next[utf8(key)] = utf8(value);
    return save(next);
}

std::optional<QString> KeyValueFile::remove(const QString& key)
{
    if (auto error = load())
        return error;
    // Removing an absent key succeeds without touching the disk.
    if (!m_entries.contains(utf8(key)))
        return std::nullopt;
    nlohmann::ordered_json next = m_entries;
    next.erase(utf8(key));
    return save(next);
}

std::optional<QString> KeyValueFile::entries(nlohmann::ordered_json& all)
{
    if (auto error = load())
        return error;
    all = m_entries;
    return std::nullopt;
}

} // namespace kv::plugins
