// The entries of the key-value store, kept in one JSON file that is replaced atomically. The file
// and its folder are private to the user: the entries include the signed-in session.
#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace kv::plugins {

class KeyValueFile {
public:
    // Narrows the access to an existing file and its folder.
    explicit KeyValueFile(QString path);

    // Each answers an error text when the store cannot serve the request.
    std::optional<QString> get(const QString& key, std::optional<QString>& value);
    std::optional<QString> set(const QString& key, const QString& value);
    std::optional<QString> remove(const QString& key);
    std::optional<QString> entries(nlohmann::ordered_json& all);

private:
    std::optional<QString> load();
    std::optional<QString> save(const nlohmann::ordered_json& next);

    QString m_path;
    bool m_loaded = false;
    nlohmann::ordered_json m_entries = nlohmann::ordered_json::object();
};

} // namespace kv::plugins
