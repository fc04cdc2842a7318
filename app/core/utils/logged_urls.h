// Addresses as the log shows them. A download URL's query holds the token that opens the file,
// and Qt's network error texts repeat the whole URL, so neither goes to the log as it is.
#pragma once

#include <QString>

class QNetworkReply;
class QUrl;

namespace kv::core {

// The URL without its query, fragment and user information.
QString urlForLog(const QUrl& url);
QString urlForLog(const QString& url);

// `text` with the query (and fragment) of every URL in it taken out.
QString withoutUrlQueries(const QString& text);

// Why a reply failed, as the log shows it: Qt's error text without the URL's query.
QString networkErrorForLog(const QNetworkReply& reply);

} // namespace kv::core
