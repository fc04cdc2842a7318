// The documents of one cloud project in SQLite. Used on the store's worker thread only.
#pragma once

#include "sqlite_db.h"

#include "kavisto/channels/codec_writer.h"
#include "kavisto/channels/method_codec.h"
#include "kavisto/channels/serial_thread.h"

#include <QString>

#include <string>

namespace kv::document_store {

class DocumentDatabase {
public:
    // Opens (creating when needed) <root>/documents.sqlite in WAL mode.
    void open(const QString& root);
    const QString& root() const { return m_root; }

    // "get", "commit" or "query" (see cloud_types.h): writes the reply's value to `out` and
    // returns what it was written from (null for a get), so a large one can be freed after the
    // reply is on its way. A commit takes the call's arguments. Throws StoreError.
    Value handle(MethodCall& call, CodecWriter& out);

    // args: {path} -> document snapshot, written straight from the stored text
    void get(const Value& args, CodecWriter& out);
    // args: {writes, preconditions} -> null; all writes apply or none. The written values go
    // before SQLite writes the documents.
    Value commit(Value args);
    // args: {collection, filters, documentIds, orderBy, descending, limit} -> query snapshot
    Value query(const Value& args);

private:
    int64_t nextVersion();

    SqliteDb m_db;
    QString m_root;
    // The typed JSON of the document being written; kept, so large documents reuse its memory.
    std::string m_text;
    // Frees a commit's written values while SQLite writes its documents.
    SerialThread m_releaser{QStringLiteral("document_store_release")};
};

} // namespace kv::document_store
