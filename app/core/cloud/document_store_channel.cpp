/*
 * Sends calls to the document store's channel, checks paths and builds write entries. Platform
 * errors are rethrown as FirestoreException with code and message kept, so callers handle one
 * exception type. A path is split at its slashes, each segment is checked, and the parity of the
 * count tells a document from a collection.
 */
#include "core/cloud/document_store_channel.h"

#include "core/cloud/cloud_exception.h"
#include "core/platform/platform_channels.h"
#include "kavisto/channels/cloud_types.h"
#include "kavisto/channels/error_codes.h"

namespace kv::cloud::detail {

QCoro::Task<Value> callDocumentStore(QString method, Value arguments)
{
    try {
        // The await has to stay inside the try: handing back the task without awaiting it would
        // let its exception pass this handler by.
        co_return co_await kv::app::invokeMethod(QString::fromLatin1(cloud_wire::kDocumentStoreChannel),
                                                 std::move(method), std::move(arguments));
    } catch (const kv::app::PlatformException& e) {
        throw FirestoreException(e.code(), e.message());
    }
}

namespace {

// A lone surrogate has no UTF-8 form: stored, it would become another name.
bool validSegment(const QString& segment)
{
    // A leading, trailing or doubled slash produces an empty segment, so it is refused here too.
    return !segment.isEmpty() && segment != QLatin1String(".") && segment != QLatin1String("..")
        && !segment.contains(QChar(0)) && segment.isValidUtf16();
}

void checkPath(const QString& path, bool document)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    bool valid = std::all_of(segments.begin(), segments.end(), validSegment);
    // "users/42" has two segments and passes only as a document; "users" has one and passes only
    // as a collection.
    if (valid && (segments.size() % 2 == 0) != document)
        valid = false;
    if (!valid)
        throw FirestoreException(kv::error_code::invalidArgument,
                                 (document ? QStringLiteral("Invalid document path: \"%1\"")
                                           : QStringLiteral("Invalid collection path: \"%1\""))
                                     .arg(path));
}

} // namespace

void checkDocumentPath(const QString& path) { checkPath(path, true); }
void checkCollectionPath(const QString& path) { checkPath(path, false); }

Value writeEntry(const QString& op, const QString& path, Fields data, bool merge)
{
    return Value(ValueMap{{Value("op"), Value(op)},
                          {Value("path"), Value(path)},
                          {Value("data"), Value(std::move(data))},
                          {Value("merge"), Value(merge)}});
}

} // namespace kv::cloud::detail
