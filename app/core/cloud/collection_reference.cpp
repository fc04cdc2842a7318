/*
 * Derives document references from a collection path; add() picks the random id locally, so the
 * reference is known before the document is written.
 */
#include "core/cloud/collection_reference.h"

#include <QRandomGenerator>

namespace kv::cloud {

namespace {

QString randomDocumentId()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    // The subtracted 1 leaves out the terminating null; bounded() excludes its upper limit, so the
    // index runs from 0 to 61 over the 62 characters.
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))]));
    return id;
}

} // namespace

CollectionReference::CollectionReference(QString path)
    : Query(std::move(path))
{
}

// The last path segment: "digital_albums/x/pages" gives "pages".
QString CollectionReference::id() const { return m_collectionPath.section(QLatin1Char('/'), -1); }

DocumentReference CollectionReference::doc(const QString& id) const
{
    return DocumentReference(m_collectionPath + QLatin1Char('/') + id);
}

DocumentReference CollectionReference::doc() const { return doc(randomDocumentId()); }

QCoro::Task<DocumentReference> CollectionReference::add(Fields data) const
{
    DocumentReference ref = doc();
    co_await ref.create(std::move(data));
    co_return ref;
}

} // namespace kv::cloud
