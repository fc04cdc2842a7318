// A document by path, with every single-document operation.
#pragma once

#include "core/cloud/document_snapshot.h"
#include "core/cloud/field_value.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace kv::cloud {

class CollectionReference;

class DocumentReference {
public:
    // path: "collection/id[/subcollection/id...]"; throws FirestoreException("invalid-argument").
    explicit DocumentReference(QString path);

    QString id() const;
    const QString& path() const { return m_path; }
    CollectionReference parent() const;
    CollectionReference collection(const QString& collectionPath) const;

    // With `fields`, the snapshot holds only those top-level fields of the document (those it has):
    // a large document's other fields are neither sent nor decoded.
    QCoro::Task<DocumentSnapshot> get(QStringList fields = {}) const;
    QCoro::Task<void> set(Fields data, SetOptions options = {}) const;
    // Fails with "not-found" when the document is missing. Keys may be dotted field paths.
    QCoro::Task<void> update(Fields data) const;
    QCoro::Task<void> remove() const;
    // Fails with "already-exists" when the document exists.
    QCoro::Task<void> create(Fields data) const;

    bool operator==(const DocumentReference&) const = default;

private:
    QString m_path;
};

} // namespace kv::cloud
