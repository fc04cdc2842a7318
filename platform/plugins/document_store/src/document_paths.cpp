/*
 * Splits and checks document paths, collection paths, document ids and dotted field paths, and
 * reports bad text through throwInvalid. Document and collection paths share one splitter, which
 * tells them apart only by an even or odd segment count. Nothing is normalized: a path that passes
 * is returned as it was given.
 */
#include "document_paths.h"

#include "store_error.h"

namespace kv::document_store {

namespace {

bool validSegment(const QString& s)
{
    return !s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..") && !s.contains(QChar(0));
}

QStringList segmentsOf(const QString& path, bool document)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    // The split keeps empty parts, so a leading, trailing or doubled slash gives an empty segment
    // and is refused, as is an empty path. "a/b" has two segments and can only be a document;
    // "a/b/c" has three and can only be a collection.
    const bool valid = std::all_of(segments.begin(), segments.end(), validSegment)
        && (segments.size() % 2 == 0) == document;
    if (!valid)
        throwInvalid((document ? QStringLiteral("Invalid document path: \"%1\"")
                               : QStringLiteral("Invalid collection path: \"%1\""))
                         .arg(QString(path).replace(QChar(0), QStringLiteral("\\0"))));
    return segments;
}

} // namespace

DocumentPath parseDocumentPath(const QString& path)
{
    const QStringList segments = segmentsOf(path, true);
    return {path, path.section(QLatin1Char('/'), 0, -2), segments.last()};
}

QString checkCollectionPath(const QString& path)
{
    segmentsOf(path, false);
    return path;
}

void checkDocumentId(const QString& id)
{
    if (!validSegment(id) || id.contains(QLatin1Char('/')))
        throwInvalid(QStringLiteral("Invalid document id: \"%1\"").arg(QString(id).replace(QChar(0), QStringLiteral("\\0"))));
}

QStringList parseFieldPath(const QString& fieldPath)
{
    const QStringList parts = fieldPath.split(QLatin1Char('.'));
    if (std::any_of(parts.begin(), parts.end(), [](const QString& p) { return p.isEmpty(); }))
        throwInvalid(QStringLiteral("Invalid field path: \"%1\"").arg(fieldPath));
    return parts;
}

} // namespace kv::document_store
