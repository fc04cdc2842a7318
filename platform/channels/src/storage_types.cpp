/*
 * Converts object metadata, task snapshots and list results to and from extension values, and
 * checks, builds and parses the bucket names, object paths and download URLs that go with them. A
 * toValue overload writes its fields by position and the matching reader takes them from the same
 * positions, so the two must change together. Those readers start with fieldsOf, which checks the
 * type and field count, and then turn a field of the wrong kind into std::invalid_argument. On the
 * URL side, parseDownloadUrl takes apart what downloadUrl builds and puts the decoded names
 * through bucketNameError and objectPathError, which report trouble as text and do not throw.
 */
#include "kavisto/channels/storage_types.h"

#include "kavisto/channels/cloud_types.h"

#include <QUrl>

#include <stdexcept>

namespace kv::storage_wire {

namespace {

// The returned list belongs to the value passed in, so the caller must keep that value alive while
// it reads the fields. The exact count checked here is what lets callers index the fields without
// further range checks.
const ValueList& fieldsOf(const Value& value, uint8_t type, size_t count)
{
    if (!value.isExtension() || value.toExtension().type != type || !value.toExtension().fields
        || value.toExtension().fields->size() != count)
        throw std::invalid_argument("unexpected storage value");
    return *value.toExtension().fields;
}

Value timestampValue(const QDateTime& time)
{
    const qint64 ms = time.isValid() ? time.toMSecsSinceEpoch() : 0;
    // Division in C++ rounds toward zero, so a time before 1970 leaves a negative remainder. The
    // step below borrows one second to keep the fraction from 0 to 999: -1500 ms gives -1 and
    // -500, which become -2 seconds and 500 ms, sent as 500000000 ns.
    qint64 seconds = ms / 1000;
    qint64 millis = ms % 1000;
    if (millis < 0) {
        seconds -= 1;
        millis += 1000;
    }
    return cloud_wire::makeTimestamp(seconds, int32_t(millis * 1000000));
}

QDateTime timestampFromValue(const Value& value)
{
    // Null stands for no time and gives an invalid QDateTime.
    if (value.isNull())
        return {};
    if (!cloud_wire::isExtension(value, cloud_wire::kTimestamp) || value.toExtension().fields->size() != 2)
        throw std::invalid_argument("unexpected timestamp");
    const auto& fields = *value.toExtension().fields;
    // Seconds and nanoseconds are joined into milliseconds, and the integer division drops what is
    // finer: 2 s and 500999999 ns give 2500 ms.
    return QDateTime::fromMSecsSinceEpoch(fields[0].toInt() * 1000 + fields[1].toInt() / 1000000);
}

// An item that is not text surfaces as std::bad_variant_access, which listResultFromValue turns
// into std::invalid_argument.
QStringList stringsFromValue(const Value& value)
{
    QStringList out;
    for (const auto& item : value.toList())
        out << item.toString();
    return out;
}

Value stringsToValue(const QStringList& strings)
{
    ValueList list;
    list.reserve(strings.size());
    for (const auto& s : strings)
        list.emplace_back(s);
    return Value(std::move(list));
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Decodes percent escapes once; none when an escape is malformed or the result is not UTF-8.
std::optional<QString> decodeOnce(const QString& encoded)
{
    // The whole text is checked before anything is decoded, because fromPercentEncoding does not
    // report a malformed escape. Only printable ASCII gets through, which also makes the toLatin1
    // call below lossless. A raw slash, question mark or hash is refused, since in a name these
    // have to arrive escaped.
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded[i];
        if (c == QLatin1Char('%')) {
            // Both hex digits must lie inside the text: for "%4" the size is 2, so i + 2 reaches
            // the end and the text is refused before a digit is read.
            if (i + 2 >= encoded.size() || !isHex(encoded[i + 1]) || !isHex(encoded[i + 2]))
                return std::nullopt;
            i += 2;
        } else if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('/') || c == QLatin1Char('?')
                   || c == QLatin1Char('#')) {
            return std::nullopt;
        }
    }
    // A single pass turns "%2525" into "%25" and stops there, so a name that itself contains a
    // percent sign survives.
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toLatin1());
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 replaces broken sequences instead of failing, so encoding the text again shows
    // whether anything was lost. The escape %FF becomes U+FFFD, whose three bytes differ from the
    // one byte given.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

// Accepts 1 to 256 ASCII letters, digits, hyphens and underscores. None of these needs escaping in
// a query, so downloadUrl can insert such a token as it stands.
bool isTokenText(const QString& token)
{
    if (token.isEmpty() || token.size() > 256)
        return false;
    for (const QChar c : token) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QString taskChannel(const QString& handle)
{
    return QStringLiteral("kavisto/file_storage/task/") + handle;
}

// QMap iterates in key order, so equal maps give entries in the same order.
Value stringMapToValue(const QMap<QString, QString>& map)
{
    ValueMap out;
    out.reserve(size_t(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.emplace_back(Value(it.key()), Value(it.value()));
    return Value(std::move(out));
}

// Null counts as an empty map. If a key occurs twice, the later entry replaces the earlier one.
QMap<QString, QString> stringMapFromValue(const Value& value)
{
    QMap<QString, QString> out;
    if (value.isNull())
        return out;
    if (!value.isMap())
        throw std::invalid_argument("custom metadata must be a map");
    for (const auto& [key, item] : value.toMap()) {
        if (!key.isString() || !item.isString())
            throw std::invalid_argument("custom metadata must map text to text");
        out.insert(key.toString(), item.toString());
    }
    return out;
}

Value toValue(const ObjectMetadata& m)
{
    return Value::extension(kObjectMetadata,
                            {Value(m.bucket), Value(m.fullPath), Value(int64_t(m.size)), Value(m.contentType),
                             stringMapToValue(m.customMetadata), timestampValue(m.timeCreated),
                             timestampValue(m.updated)});
}

// The braces fill ObjectMetadata in its declared order, so reordering its members means changing
// this list too. The catch handles only std::bad_variant_access; a std::invalid_argument from the
// nested map or timestamp readers passes through with its own message.
ObjectMetadata objectMetadataFromValue(const Value& value)
{
    const auto& f = fieldsOf(value, kObjectMetadata, 7);
    try {
        return ObjectMetadata{f[0].toString(),         f[1].toString(),           f[2].toInt(),
                              f[3].toString(),         stringMapFromValue(f[4]), timestampFromValue(f[5]),
                              timestampFromValue(f[6])};
    } catch (const std::bad_variant_access&) {
        throw std::invalid_argument("unexpected object metadata");
    }
}

Value toValue(const TaskSnapshot& s)
{
    // Missing metadata is sent as null to keep the count at six and the error fields in their
    // places.
    return Value::extension(kTaskSnapshot,
                            {Value(int64_t(s.state)), Value(int64_t(s.bytesTransferred)), Value(int64_t(s.totalBytes)),
                             s.metadata ? toValue(*s.metadata) : Value(), Value(s.errorCode), Value(s.errorMessage)});
}

TaskSnapshot taskSnapshotFromValue(const Value& value)
{
    const auto& f = fieldsOf(value, kTaskSnapshot, 6);
    try {
        // The range is checked on the integer before the cast, so an unknown number never becomes
        // a State. The check relies on paused being the lowest state and error the highest; a
        // state added outside those ends would be refused here.
        const int64_t state = f[0].toInt();
        if (state < int64_t(State::paused) || state > int64_t(State::error))
            throw std::invalid_argument("unknown task state");
        TaskSnapshot s;
        s.state = State(state);
        s.bytesTransferred = f[1].toInt();
        s.totalBytes = f[2].toInt();
        if (!f[3].isNull())
            s.metadata = objectMetadataFromValue(f[3]);
        s.errorCode = f[4].toString();
        s.errorMessage = f[5].toString();
        return s;
    } catch (const std::bad_variant_access&) {
        throw std::invalid_argument("unexpected task snapshot");
    }
}

Value toValue(const ListResult& list)
{
    return Value::extension(kListResult, {stringsToValue(list.items), stringsToValue(list.prefixes)});
}

ListResult listResultFromValue(const Value& value)
{
    const auto& f = fieldsOf(value, kListResult, 2);
    try {
        return ListResult{stringsFromValue(f[0]), stringsFromValue(f[1])};
    } catch (const std::bad_variant_access&) {
        throw std::invalid_argument("unexpected list result");
    }
}

// No value means that the name is accepted; otherwise the text says what is wrong. The length
// limit counts UTF-16 units, unlike objectPathError, which counts UTF-8 bytes.
std::optional<QString> bucketNameError(const QString& bucket)
{
    if (bucket.isEmpty())
        return QStringLiteral("the bucket name is empty");
    if (bucket == QLatin1String(".") || bucket == QLatin1String(".."))
        return QStringLiteral("the bucket name may not be \".\" or \"..\"");
    if (bucket.size() > 222)
        return QStringLiteral("the bucket name is too long");
    for (const QChar c : bucket) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the bucket name holds a character that is not allowed");
    }
    return std::nullopt;
}

std::optional<QString> objectPathError(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("the object path is empty");
    if (path.toUtf8().size() > 1024)
        return QStringLiteral("the object path is longer than 1024 bytes");
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the object path holds a character that is not allowed");
    }
    // The split keeps empty parts, so a leading, trailing or doubled slash is refused: "a//b"
    // gives "a", "" and "b". Callers with such a path can run normalizedPath first.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty())
            return QStringLiteral("the object path has an empty segment");
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QStringLiteral("the object path may not contain \".\" or \"..\" segments");
        // Each segment names a file or folder on disk.
        if (segment.toUtf8().size() > 255)
            return QStringLiteral("an object path segment is longer than 255 bytes");
    }
    return std::nullopt;
}

// Drops empty segments only, so "/a//b/" becomes "a/b" and "///" becomes empty. Dot segments stay
// in place for objectPathError to refuse.
QString normalizedPath(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString downloadUrl(quint16 port, const QString& bucket, const QString& path, const QString& token)
{
    // The three texts go into one arg call, which fills %2, %3 and %4 in a single pass. With
    // chained calls, an escape such as %20 in an encoded name could be taken for a placeholder.
    // The path's slashes are encoded too, so "a b/c" becomes "a%20b%2Fc" and stays one URL
    // segment.
    return QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o/%3?alt=media&token=%4")
        .arg(port)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(bucket)), QString::fromLatin1(QUrl::toPercentEncoding(path)),
             token);
}

// Returns the parts, or a message saying why the URL was refused. The text is read left to right,
// with pos at the next unread character: "/v0/b/box/o/a%2Fb?alt=media&token=t1" after the port
// gives bucket "box", path "a/b" and token "t1".
std::variant<DownloadUrlParts, QString> parseDownloadUrl(const QString& url)
{
    static const QString prefix = QStringLiteral("http://127.0.0.1:");
    if (!url.startsWith(prefix))
        return QStringLiteral("not a download URL of this store");
    qsizetype pos = prefix.size();
    const qsizetype portEnd = url.indexOf(QLatin1Char('/'), pos);
    if (portEnd < 0)
        return QStringLiteral("not a download URL of this store");
    bool portOk = false;
    const QString portText = url.mid(pos, portEnd - pos);
    const uint port = portText.toUInt(&portOk);
    // The first character must be a digit because number parsing can also accept a leading sign.
    // The empty check comes before portText[0] is read, and the upper bound makes the later cast
    // to quint16 exact.
    if (!portOk || portText.isEmpty() || portText.size() > 5 || port == 0 || port > 65535 || !portText[0].isDigit())
        return QStringLiteral("the download URL has a bad port");
    pos = portEnd;

    static const QString bucketMarker = QStringLiteral("/v0/b/");
    if (url.mid(pos, bucketMarker.size()) != bucketMarker)
        return QStringLiteral("not a download URL of this store");
    pos += bucketMarker.size();
    const qsizetype bucketEnd = url.indexOf(QLatin1Char('/'), pos);
    if (bucketEnd < 0)
        return QStringLiteral("not a download URL of this store");
    // A failed decode is only remembered here and reported after the rest of the URL has been
    // matched, so a wrong overall shape is named first.
    const auto bucket = decodeOnce(url.mid(pos, bucketEnd - pos));
    pos = bucketEnd;

    static const QString objectMarker = QStringLiteral("/o/");
    if (url.mid(pos, objectMarker.size()) != objectMarker)
        return QStringLiteral("not a download URL of this store");
    pos += objectMarker.size();
    const qsizetype queryStart = url.indexOf(QLatin1Char('?'), pos);
    if (queryStart < 0)
        return QStringLiteral("the download URL has no token");
    const auto path = decodeOnce(url.mid(pos, queryStart - pos));

    static const QString queryPrefix = QStringLiteral("?alt=media&token=");
    if (url.mid(queryStart, queryPrefix.size()) != queryPrefix)
        return QStringLiteral("the download URL has no token");
    // The token is everything up to the end, so a further parameter brings in an ampersand, which
    // isTokenText refuses.
    const QString token = url.mid(queryStart + queryPrefix.size());
    if (!isTokenText(token))
        return QStringLiteral("the download URL has a malformed token");

    if (!bucket)
        return QStringLiteral("the download URL has a malformed bucket");
    // The name rules run on the decoded text, so a bucket written as "a%2Fb" is seen as "a/b" and
    // refused for its slash.
    if (auto error = bucketNameError(*bucket))
        return *error;
    if (!path)
        return QStringLiteral("the download URL has a malformed object path");
    if (auto error = objectPathError(*path))
        return *error;
    return DownloadUrlParts{quint16(port), *bucket, *path, token};
}

} // namespace kv::storage_wire
