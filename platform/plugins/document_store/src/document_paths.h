// Document and collection paths, and dotted field paths.
#pragma once

#include <QString>
#include <QStringList>

namespace kv::document_store {

struct DocumentPath {
    QString path;       // "digital_albums/a1/pages/p1"
    QString collection; // "digital_albums/a1/pages"
    QString id;         // "p1"
};

// Segments must be non-empty, not "." or "..", without NUL; a document path has an even
// number of segments, a collection path an odd one. Throws StoreError("invalid-argument").
DocumentPath parseDocumentPath(const QString& path);
QString checkCollectionPath(const QString& path);
// Checks one document id (as in a membership filter).
void checkDocumentId(const QString& id);
// "a.b.c" -> {"a", "b", "c"}; empty parts are refused.
QStringList parseFieldPath(const QString& fieldPath);

} // namespace kv::document_store
