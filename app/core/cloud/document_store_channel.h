// Calls to the document store plug-in; error replies become FirestoreException.
#pragma once

#include "core/cloud/field_value.h"

#include <QCoroTask>
#include <QString>

namespace kv::cloud::detail {

QCoro::Task<Value> callDocumentStore(QString method, Value arguments);

// Throws FirestoreException("invalid-argument") unless the path names a document
// (even number of valid segments) or a collection (odd number), as asked.
void checkDocumentPath(const QString& path);
void checkCollectionPath(const QString& path);

// One write of a commit in wire form.
Value writeEntry(const QString& op, const QString& path, Fields data = {}, bool merge = false);

} // namespace kv::cloud::detail
