// The documents of one cloud project in SQLite. Used on the store's worker thread only.
#pragma once

#include "sqlite_db.h"

#include "kavisto/channels/method_codec.h"

#include <QString>

#include <optional>
#include <string>

namespace kv::document_store {

class DocumentDatabase {
public:
    // Opens (creating when needed) <root>/documents.sqlite in WAL mode.
    void open(const QString& root);
    const QString& root() const { return m_root; }

    // "get", "commit" or "query" (see cloud_types.h); throws StoreError.
    Value handle(const MethodCall& call);

    // args: {path} -> document snapshot
    Value get(const Value& args);
    // args: {writes, preconditions} -> null; all writes apply or none.
    Value commit(const Value& args);
    // args: {collection, filters, documentIds, orderBy, descending, limit} -> query snapshot
    Value query(const Value& args);

    // The document the last get read: its stored text and the fields decoded from it. A
    // transaction writes the document it has just read, and decoding a large one again was most
    // of the work of its commit; the fields are taken only while the stored text is the same.
    struct LastRead {
        QString path;
        std::string text;
        ValueMap fields;
    };

private:
    int64_t nextVersion();

    SqliteDb m_db;
    QString m_root;
    // The typed JSON of the document being written; kept, so large documents reuse its memory.
    std::string m_text;
    std::optional<LastRead> m_lastRead;
};

} // namespace kv::document_store
