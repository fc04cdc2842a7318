#include "document_database.h"

#include "document_paths.h"
#include "field_ops.h"
#include "kavisto/channels/log_categories.h"
#include "store_error.h"
#include "typed_json.h"

#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/kept_memory.h"

#include <map>
#include <optional>
#include <utility>
#include <variant>

namespace kv::document_store {

namespace {

constexpr int kMaxMembershipIds = 10;

const Value& argument(const Value& args, const char* key)
{
    static const Value null;
    const Value* v = args.find(QString::fromLatin1(key));
    return v ? *v : null;
}

QString textArgument(const Value& args, const char* key)
{
    const Value& v = argument(args, key);
    if (!v.isString())
        throwInvalid(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// The top-level fields a read asks for ("fields", a list of names); none: the whole document.
std::optional<std::vector<std::string>> fieldNamesArgument(const Value& args)
{
    const Value& v = argument(args, "fields");
    if (v.isNull())
        return std::nullopt;
    if (!v.isList())
        throwInvalid(QStringLiteral("\"fields\" must be a list of field names"));
    std::vector<std::string> names;
    for (const Value& name : v.toList()) {
        if (!name.isString())
            throwInvalid(QStringLiteral("\"fields\" must be a list of field names"));
        names.push_back(name.toString().toStdString());
    }
    return names;
}

Value timestampOrNull(const std::string& text)
{
    const auto ts = StoreTimestamp::parse(text);
    return ts ? ts->toValue() : Value();
}

Value documentSnapshot(const QString& path, bool exists, ValueMap data, int64_t version, const std::string& created,
                       const std::string& updated)
{
    return Value::extension(cloud_wire::kDocumentSnapshot,
                            {Value(path), Value(exists), Value(std::move(data)), Value(version),
                             exists ? timestampOrNull(created) : Value(), exists ? timestampOrNull(updated) : Value()});
}

// What one commit knows of a document it touches. The stored data is read and decoded only
// when a write builds on it (update, merge), so replacing a large document never reads it. A
// merge that only replaces whole fields is kept apart instead: the stored text then takes those
// fields at the end, and its other fields are never decoded.
struct PendingDocument {
    DocumentPath path;
    bool exists = false;
    bool loaded = false; // data holds the document's current fields
    ValueMap data;
    ValueMap replacedFields; // while not loaded: whole fields merged over the stored text
    std::string createTime;

    ValueMap& fields(sqlite3* db)
    {
        if (!loaded) {
            data.clear();
            if (exists) {
                SqliteStatement s(db, "SELECT data FROM documents WHERE path = ?1");
                s.bind(1, path.path);
                if (s.step())
                    data = decodeFieldsText(s.columnView(0));
            }
            mergeFields(data, replacedFields);
            replacedFields.clear();
            loaded = true;
        }
        return data;
    }
    void merge(sqlite3* db, const ValueMap& incoming)
    {
        if (loaded || !exists || !replacesWholeFields(incoming)) {
            ValueMap& current = fields(db);
            if (!exists)
                current.clear();
            mergeFields(current, incoming);
            return;
        }
        mergeFields(replacedFields, incoming);
    }
    void replace(ValueMap incoming)
    {
        data = std::move(incoming);
        replacedFields.clear();
        loaded = true;
    }
    // The document's text as it is to be stored, in `out`.
    void encode(sqlite3* db, std::string& out, const StoreTimestamp& now)
    {
        if (loaded) {
            encodeFieldsText(out, data, now);
            return;
        }
        SqliteStatement s(db, "SELECT data FROM documents WHERE path = ?1");
        s.bind(1, path.path);
        if (!s.step())
            throw StoreError(error_code::internal, QStringLiteral("The document %1 went missing").arg(path.path));
        spliceFieldsText(out, s.columnView(0), replacedFields, now);
    }
    // Once the text is made: a large tree's values would otherwise sit beside SQLite's record and
    // pages through the write. Freeing them takes a while (milliseconds for thousands of nodes), so
    // `releaser` does it meanwhile.
    void releaseValues(SerialThread& releaser)
    {
        releaser.run([fields = std::exchange(data, {}), replaced = std::exchange(replacedFields, {})] {});
    }
};

const ValueMap& writeData(const Value& write)
{
    const Value& data = argument(write, "data");
    if (!data.isMap())
        throwInvalid(QStringLiteral("Document data must be a map"));
    return data.toMap();
}

// The document text for SQL JSON functions; text that is not JSON reads as none, so one damaged
// row cannot fail a whole query.
constexpr const char* kJsonData = "(CASE WHEN json_valid(d.data) THEN d.data END)";

// The names of a field path a query may use.
QStringList queryFieldParts(const QString& fieldPath)
{
    const QStringList parts = parseFieldPath(fieldPath);
    for (const QString& part : parts) {
        if (part.contains(QLatin1Char('"')) || part.contains(QLatin1Char('\\')) || part.contains(QChar(0)))
            throwInvalid(QStringLiteral("Field path \"%1\" cannot be used in a query").arg(fieldPath));
    }
    return parts;
}

// A JSON path to a typed field value: "$.\"a\".mapValue.fields.\"b\"".
std::string jsonFieldPath(const QString& fieldPath)
{
    std::string out = "$";
    bool first = true;
    for (const QString& part : queryFieldParts(fieldPath)) {
        if (!first)
            out += ".mapValue.fields";
        out += ".\"" + part.toStdString() + "\"";
        first = false;
    }
    return out;
}

using SqlParameter = std::variant<std::string, int64_t, double>;

struct SqlBuilder {
    std::string sql;
    std::vector<SqlParameter> parameters;

    std::string param(SqlParameter p)
    {
        parameters.push_back(std::move(p));
        return "?" + std::to_string(parameters.size());
    }
};

// One equality test on a typed field; kinds must match (5 is not 5.0). Our own function finds
// the field without parsing the whole document, which SQL's JSON functions do on every row.
std::string equalityCondition(SqlBuilder& b, const QString& field, const Value& value)
{
    std::string condition = "kv_field_equals(d.data, " + b.param(encodeValueText(value, StoreTimestamp{}));
    for (const QString& part : queryFieldParts(field))
        condition += ", " + b.param(part.toStdString());
    return condition + ")";
}

std::string_view textArgument(sqlite3_value* value)
{
    return std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(value)), size_t(sqlite3_value_bytes(value)));
}

// SQL kv_field_equals(document text, typed value text, field name, ...): 1 when the document
// holds that value at the field path; 0 otherwise, also for text that is not a document.
void fieldEqualsFunction(sqlite3_context* context, int count, sqlite3_value** arguments)
{
    bool equal = false;
    try {
        // The value is the same for every row of a query: decoded once, SQLite keeps it.
        const auto* kept = static_cast<const Value*>(sqlite3_get_auxdata(context, 1));
        std::optional<Value> decoded;
        if (!kept && count >= 3)
            decoded = decodeValueText(textArgument(arguments[1]));
        const Value* literal = kept ? kept : (decoded ? &*decoded : nullptr);
        if (literal && sqlite3_value_type(arguments[0]) == SQLITE_TEXT) {
            std::vector<std::string> path;
            for (int i = 2; i < count; ++i)
                path.emplace_back(textArgument(arguments[i]));
            equal = fieldEquals(textArgument(arguments[0]), path, *literal);
        }
        if (decoded)
            sqlite3_set_auxdata(context, 1, new Value(std::move(*decoded)),
                                [](void* value) { delete static_cast<Value*>(value); });
    } catch (...) {
        equal = false;
    }
    sqlite3_result_int(context, equal ? 1 : 0);
}

} // namespace

void DocumentDatabase::open(const QString& root)
{
    m_db.open(root + QStringLiteral("/documents.sqlite"));
    // Large pages and a large cache keep documents of megabytes to few page reads and writes;
    // the page size applies to a new database only.
    m_db.exec("PRAGMA page_size=16384");
    m_db.exec("PRAGMA cache_size=-65536");
    m_db.exec("PRAGMA mmap_size=268435456");
    m_db.exec("PRAGMA journal_mode=WAL");
    m_db.exec("PRAGMA synchronous=NORMAL");
    m_db.exec("CREATE TABLE IF NOT EXISTS documents ("
              " path TEXT PRIMARY KEY,"
              " collection_path TEXT NOT NULL,"
              " doc_id TEXT NOT NULL,"
              " data TEXT NOT NULL,"
              " version INTEGER NOT NULL,"
              " create_time TEXT NOT NULL,"
              " update_time TEXT NOT NULL)");
    m_db.exec("CREATE INDEX IF NOT EXISTS documents_by_collection ON documents (collection_path, doc_id)");
    m_db.exec("CREATE TABLE IF NOT EXISTS store_meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    m_db.createFunction("kv_field_equals", -1, &fieldEqualsFunction);
    m_root = root;
}

Value DocumentDatabase::handle(MethodCall& call, CodecWriter& out)
{
    if (!call.arguments.isMap())
        throwInvalid(QStringLiteral("Arguments must be a map"));
    Value result;
    if (call.method == QLatin1String("get")) {
        get(call.arguments, out);
        return result;
    }
    if (call.method == QLatin1String("commit"))
        result = commit(std::move(call.arguments));
    else if (call.method == QLatin1String("query"))
        result = query(call.arguments);
    else
        throw StoreError(error_code::unimplemented, QStringLiteral("Unknown method %1").arg(call.method));
    out.writeValue(result);
    return result;
}

void DocumentDatabase::get(const Value& args, CodecWriter& out)
{
    const DocumentPath path = parseDocumentPath(textArgument(args, "path"));
    const std::optional<std::vector<std::string>> fields = fieldNamesArgument(args);
    SqliteStatement s(m_db.handle(), "SELECT data, version, create_time, update_time FROM documents WHERE path = ?1");
    s.bind(1, path.path);
    if (!s.step()) {
        out.writeValue(documentSnapshot(path.path, false, {}, 0, {}, {}));
        return;
    }
    // The snapshot of documentSnapshot(), with the stored text going to the wire as it is read:
    // a large document is never built as values on this side.
    out.beginExtension(cloud_wire::kDocumentSnapshot, 6);
    out.writeString(path.path);
    out.writeBool(true);
    if (fields)
        transcodeSomeFieldsText(s.columnView(0), *fields, out);
    else
        transcodeFieldsText(s.columnView(0), out);
    out.writeInt(s.columnInt(1));
    out.writeValue(timestampOrNull(s.columnText(2)));
    out.writeValue(timestampOrNull(s.columnText(3)));
}

int64_t DocumentDatabase::nextVersion()
{
    SqliteStatement bump(m_db.handle(), "INSERT INTO store_meta (name, value) VALUES ('last_version', 1)"
                                        " ON CONFLICT (name) DO UPDATE SET value = value + 1 RETURNING value");
    if (!bump.step())
        throw StoreError(error_code::internal, QStringLiteral("No document version"));
    return bump.columnInt(0);
}

Value DocumentDatabase::commit(Value args)
{
    Value writes = argument(args, "writes");
    const Value preconditions = argument(args, "preconditions");
    args = Value();
    if (!writes.isList() || !(preconditions.isList() || preconditions.isNull()))
        throwInvalid(QStringLiteral("A commit needs a list of writes"));

    SqliteTransaction transaction(m_db);
    SqliteStatement load(m_db.handle(), "SELECT version, create_time FROM documents WHERE path = ?1");
    // The stored version and creation time of a document, if it exists. The statement lets go of
    // its row at once: left on it through the commit, it kept the checkpoint that follows from
    // running, and the database's log grew by every write.
    const auto stored = [&load](const QString& path) {
        load.bind(1, path);
        std::optional<std::pair<int64_t, std::string>> found;
        if (load.step())
            found.emplace(load.columnInt(0), load.columnText(1));
        load.reset();
        return found;
    };

    if (preconditions.isList()) {
        for (const Value& pre : preconditions.toList()) {
            const DocumentPath path = parseDocumentPath(textArgument(pre, "path"));
            const Value& version = argument(pre, "version");
            if (!version.isInt())
                throwInvalid(QStringLiteral("A precondition needs a version"));
            const auto found = stored(path.path);
            const int64_t current = found ? found->first : 0;
            if (current != version.toInt())
                throw StoreError(error_code::aborted,
                                 QStringLiteral("The document %1 changed since this transaction read it").arg(path.path));
        }
    }

    const StoreTimestamp now = StoreTimestamp::now();
    const std::string nowText = now.toText();
    std::map<QString, PendingDocument> pending;
    std::vector<QString> order; // first-touch order, for a stable write order

    for (const Value& write : writes.toList()) {
        const QString op = textArgument(write, "op");
        const DocumentPath path = parseDocumentPath(textArgument(write, "path"));
        auto [it, inserted] = pending.try_emplace(path.path);
        PendingDocument& doc = it->second;
        if (inserted) {
            doc.path = path;
            if (auto found = stored(path.path)) {
                doc.exists = true;
                doc.createTime = std::move(found->second);
            }
            order.push_back(path.path);
        }
        const bool existed = doc.exists;
        if (op == QLatin1String("set")) {
            const Value& merge = argument(write, "merge");
            if (merge.isBool() && merge.toBool())
                doc.merge(m_db.handle(), writeData(write));
            else
                doc.replace(writeData(write));
            doc.exists = true;
        } else if (op == QLatin1String("update")) {
            if (!doc.exists)
                throw StoreError(error_code::notFound, QStringLiteral("No document to update: %1").arg(path.path));
            updateFields(doc.fields(m_db.handle()), writeData(write));
        } else if (op == QLatin1String("create")) {
            if (doc.exists)
                throw StoreError(error_code::alreadyExists,
                                 QStringLiteral("Document already exists: %1").arg(path.path));
            doc.replace(writeData(write));
            doc.exists = true;
        } else if (op == QLatin1String("delete")) {
            doc.exists = false;
            doc.replace({});
        } else {
            throwInvalid(QStringLiteral("Unknown write \"%1\"").arg(op));
        }
        if (doc.exists && !existed)
            doc.createTime = nowText;
    }
    // The written values live on in the pending documents alone, each let go once encoded.
    writes = Value();

    if (!order.empty()) {
        const int64_t version = nextVersion();
        SqliteStatement upsert(m_db.handle(),
                               "INSERT INTO documents (path, collection_path, doc_id, data, version, create_time, update_time)"
                               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                               " ON CONFLICT (path) DO UPDATE SET data = excluded.data, version = excluded.version,"
                               " create_time = excluded.create_time, update_time = excluded.update_time");
        SqliteStatement remove(m_db.handle(), "DELETE FROM documents WHERE path = ?1");
        for (const QString& key : order) {
            PendingDocument& doc = pending.at(key);
            if (doc.exists) {
                upsert.reset();
                upsert.bind(1, doc.path.path).bind(2, doc.path.collection).bind(3, doc.path.id);
                doc.encode(m_db.handle(), m_text, now);
                doc.releaseValues(m_releaser);
                upsert.bindUntilReset(4, m_text).bind(5, version);
                upsert.bind(6, doc.createTime).bind(7, nowText);
                upsert.run();
            } else {
                remove.reset();
                remove.bind(1, doc.path.path);
                remove.run();
            }
        }
    }
    if (!worthKeeping(m_text.capacity()))
        std::string().swap(m_text);
    transaction.commit();
    // The answer waits until the written values are freed: freed while the next call ran, they
    // slowed it (a 50,000-node tree read right after its write took a fifth longer).
    m_releaser.waitForQueued();
    return Value();
}

Value DocumentDatabase::query(const Value& args)
{
    SqlBuilder b;
    const QString collection = checkCollectionPath(textArgument(args, "collection"));
    const Value& orderBy = argument(args, "orderBy");
    const bool descending = argument(args, "descending").isBool() && argument(args, "descending").toBool();
    const std::string direction = descending ? " DESC" : " ASC";

    std::string from = "FROM documents d";
    if (orderBy.isString())
        from += ", json_each(" + std::string(kJsonData) + ", " + b.param(jsonFieldPath(orderBy.toString())) + ") o";
    else if (!orderBy.isNull())
        throwInvalid(QStringLiteral("\"orderBy\" must be a field path"));

    std::string where = " WHERE d.collection_path = " + b.param(collection.toStdString());

    const Value& filters = argument(args, "filters");
    if (!filters.isNull() && !filters.isList())
        throwInvalid(QStringLiteral("\"filters\" must be a list"));
    if (filters.isList()) {
        for (const Value& filter : filters.toList()) {
            if (!filter.isList() || filter.toList().size() != 2 || !filter.toList()[0].isString())
                throwInvalid(QStringLiteral("A filter is a field path and a value"));
            where += " AND " + equalityCondition(b, filter.toList()[0].toString(), filter.toList()[1]);
        }
    }

    const Value& ids = argument(args, "documentIds");
    if (ids.isList()) {
        const ValueList& list = ids.toList();
        if (list.empty() || list.size() > size_t(kMaxMembershipIds))
            throwInvalid(QStringLiteral("A document-id membership filter needs 1 to %1 ids, not %2")
                             .arg(kMaxMembershipIds)
                             .arg(list.size()));
        std::string in;
        for (const Value& id : list) {
            if (!id.isString())
                throwInvalid(QStringLiteral("Document ids must be texts"));
            checkDocumentId(id.toString());
            in += (in.empty() ? "" : ", ") + b.param(id.toString().toStdString());
        }
        where += " AND d.doc_id IN (" + in + ")";
    } else if (!ids.isNull()) {
        throwInvalid(QStringLiteral("\"documentIds\" must be a list"));
    }

    std::string order = " ORDER BY ";
    if (orderBy.isString()) {
        order += "CASE o.key WHEN 'nullValue' THEN 0 WHEN 'booleanValue' THEN 1 WHEN 'integerValue' THEN 2"
                 " WHEN 'doubleValue' THEN 2 WHEN 'timestampValue' THEN 3 WHEN 'stringValue' THEN 4"
                 " WHEN 'bytesValue' THEN 5 WHEN 'arrayValue' THEN 7 ELSE 8 END" + direction + ", "
                 "CASE o.key WHEN 'integerValue' THEN CAST(o.value AS INTEGER) WHEN 'doubleValue' THEN o.value"
                 " WHEN 'booleanValue' THEN o.value END" + direction + ", "
                 "CASE WHEN o.key IN ('timestampValue', 'stringValue', 'bytesValue') THEN o.value END" + direction + ", ";
    }
    order += "d.doc_id" + direction;

    std::string limit;
    const Value& limitValue = argument(args, "limit");
    if (limitValue.isInt()) {
        if (limitValue.toInt() < 0)
            throwInvalid(QStringLiteral("A query limit cannot be negative"));
        limit = " LIMIT " + b.param(limitValue.toInt());
    } else if (!limitValue.isNull()) {
        throwInvalid(QStringLiteral("\"limit\" must be a whole number"));
    }

    SqliteStatement s(m_db.handle(),
                      "SELECT d.path, d.data, d.version, d.create_time, d.update_time " + from + where + order + limit);
    for (size_t i = 0; i < b.parameters.size(); ++i)
        std::visit([&](const auto& p) { s.bind(int(i + 1), p); }, b.parameters[i]);
    ValueList docs;
    while (s.step()) {
        const QString path = s.columnQString(0);
        ValueMap data;
        try {
            data = decodeFieldsText(s.columnView(1));
        } catch (const StoreError& e) {
            // The others stay readable; only a read of this one fails.
            qCWarning(lcStore).noquote() << QStringLiteral("[document_store/%1] Query skips the damaged document %2: %3")
                                        .arg(e.code(), path, e.message());
            continue;
        }
        docs.push_back(documentSnapshot(path, true, std::move(data), s.columnInt(2), s.columnText(3), s.columnText(4)));
    }
    return Value::extension(cloud_wire::kQuerySnapshot, {Value(std::move(docs))});
}

} // namespace kv::document_store
