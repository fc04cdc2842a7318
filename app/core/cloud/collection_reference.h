// A collection or subcollection by path ("projects", "digital_albums/<id>/pages").
#pragma once

#include "core/cloud/document_reference.h"
#include "core/cloud/query.h"

namespace kv::cloud {

class CollectionReference : public Query {
public:
    // Throws FirestoreException("invalid-argument") for a malformed path.
    explicit CollectionReference(QString path);

    QString id() const;
    const QString& path() const { return m_collectionPath; }
    DocumentReference doc(const QString& id) const;
    // A new document with a random 20-character id.
    DocumentReference doc() const;
    // Creates a document with a random id and answers its reference.
    QCoro::Task<DocumentReference> add(Fields data) const;
};

} // namespace kv::cloud
