/*
 * Turns the store's wire replies into document and query snapshots and looks up fields in them. A
 * query reply holds one list, and each entry goes through the document decoder, so one malformed
 * entry fails the whole query. Decoding checks the extension kind before it touches the fields,
 * then reads them by position.
 */
#include "core/cloud/document_snapshot.h"

#include "core/cloud/cloud_exception.h"
#include "core/cloud/document_reference.h"
#include "core/utils/ended_on_worker.h"
#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/encoded_size.h"

namespace kv::cloud {

namespace {

[[noreturn]] void malformed(const char* what)
{
    throw FirestoreException(QStringLiteral("internal"),
                             QStringLiteral("Malformed %1 from the document store").arg(QLatin1String(what)));
}

// Data from this size on the wire is freed on a worker: it holds thousands of values.
constexpr std::size_t kLargeData = 64 * 1024;

} // namespace

DocumentSnapshot DocumentSnapshot::fromWire(const Value& value)
{
    if (!cloud_wire::isExtension(value, cloud_wire::kDocumentSnapshot))
        malformed("document snapshot");
    const ValueList& f = *value.toExtension().fields;
    // The positions are path, exists, data, version, create time and update time. The last two are
    // not checked here; Timestamp::fromValue gets them as they are.
    if (f.size() != 6 || !f[0].isString() || !f[1].isBool() || !f[2].isMap() || !f[3].isInt())
        malformed("document snapshot");
    DocumentSnapshot snapshot;
    snapshot.m_path = f[0].toString();
    snapshot.m_exists = f[1].toBool();
    // An empty map leaves m_data null, and data() then answers with its static empty map.
    if (!f[2].toMap().empty()) {
        // The wire value shares its map: holding the value keeps the fields without copying them.
        const std::shared_ptr<const Value> held = encodedSizeAtLeast(f[2], kLargeData)
                                                      ? core::sharedEndingOnWorker(Value(f[2]))
                                                      : std::make_shared<const Value>(f[2]);
        // Points at the map but shares ownership of the whole held value, so the map lives as long
        // as a copy of the snapshot does.
        snapshot.m_data = std::shared_ptr<const Fields>(held, &held->toMap());
    }
    snapshot.m_version = f[3].toInt();
    snapshot.m_createTime = Timestamp::fromValue(f[4]);
    snapshot.m_updateTime = Timestamp::fromValue(f[5]);
    return snapshot;
}

const Fields& DocumentSnapshot::data() const
{
    static const Fields none;
    return m_data ? *m_data : none;
}

// The last path segment: "users/42" gives "42".
QString DocumentSnapshot::id() const { return m_path.section(QLatin1Char('/'), -1); }

DocumentReference DocumentSnapshot::reference() const { return DocumentReference(m_path); }

Value DocumentSnapshot::get(const QString& fieldPath) const
{
    const Value* current = nullptr;
    const ValueMap* map = &data();
    // Goes down one map level per part: for "a.b" the first pass finds "a" and the second looks
    // for "b" in its map. A key that itself contains a dot cannot be found, because the split cuts
    // it.
    for (const QString& part : fieldPath.split(QLatin1Char('.'))) {
        if (!map)
            return {};
        current = nullptr;
        for (const auto& [k, v] : *map) {
            if (k.isString() && k.toString() == part) {
                current = &v;
                break;
            }
        }
        if (!current)
            return {};
        // A value that is no map ends the descent: if parts remain, the next pass returns null.
        map = current->isMap() ? &current->toMap() : nullptr;
    }
    return current ? *current : Value();
}

QuerySnapshot QuerySnapshot::fromWire(const Value& value)
{
    if (!cloud_wire::isExtension(value, cloud_wire::kQuerySnapshot))
        malformed("query snapshot");
    const ValueList& f = *value.toExtension().fields;
    if (f.size() != 1 || !f[0].isList())
        malformed("query snapshot");
    QuerySnapshot snapshot;
    snapshot.m_docs.reserve(f[0].toList().size());
    for (const Value& doc : f[0].toList())
        snapshot.m_docs.push_back(DocumentSnapshot::fromWire(doc));
    return snapshot;
}

} // namespace kv::cloud
