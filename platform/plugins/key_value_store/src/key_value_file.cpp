#include "key_value_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kv::plugins {

namespace {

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

} // namespace

KeyValueFile::KeyValueFile(QString path) : m_path(std::move(path)) {}

std::optional<QString> KeyValueFile::load()
{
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

    nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_discarded() && isTextMap(parsed)) {
        m_entries = std::move(parsed);
        m_loaded = true;
        return std::nullopt;
    }

    // A damaged file must not cost the user its bytes: keep a copy, then start empty.
    const QString backup = m_path + QStringLiteral(".corrupt");
    QSaveFile copy(backup);
    const bool kept = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit();
    qWarning().noquote() << QStringLiteral("⚠️ Key-value store %1 is not a map of texts; starting empty. %2")
                                .arg(m_path, kept ? QStringLiteral("Its content is kept in %1").arg(backup)
                                                  : QStringLiteral("Keeping a copy in %1 failed: %2")
                                                        .arg(backup, copy.errorString()));
    if (!kept)
        return QStringLiteral("The key-value store %1 is damaged and could not be backed up").arg(m_path);
    m_entries = nlohmann::ordered_json::object();
    m_loaded = true;
    return std::nullopt;
}

std::optional<QString> KeyValueFile::save(const nlohmann::ordered_json& next)
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("Cannot create the folder %1").arg(info.absolutePath());
    const std::string text = next.dump(2) + "\n";
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write the key-value store %1: %2").arg(m_path, file.errorString());
    if (file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        return QStringLiteral("Cannot write the key-value store %1: %2").arg(m_path, file.errorString());
    m_entries = next;
    return std::nullopt;
}

std::optional<QString> KeyValueFile::get(const QString& key, std::optional<QString>& value)
{
    if (auto error = load())
        return error;
    const auto found = m_entries.find(utf8(key));
    value = found == m_entries.end() ? std::nullopt
                                     : std::optional<QString>(QString::fromStdString(found->get<std::string>()));
    return std::nullopt;
}

std::optional<QString> KeyValueFile::set(const QString& key, const QString& value)
{
    if (auto error = load())
        return error;
    nlohmann::ordered_json next = m_entries;
    next[utf8(key)] = utf8(value);
    return save(next);
}

std::optional<QString> KeyValueFile::remove(const QString& key)
{
    if (auto error = load())
        return error;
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
