#include "core/utils/logged_urls.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

namespace kv::core {

QString urlForLog(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

QString urlForLog(const QString& url)
{
    const QUrl parsed(url);
    return parsed.isValid() ? urlForLog(parsed) : withoutUrlQueries(url);
}

QString withoutUrlQueries(const QString& text)
{
    // A URL without blanks loses everything from its "?" or "#"; Qt writes a path's blanks as
    // they are, so whatever still looks like a query ("?key=value") goes too.
    static const QRegularExpression urlQuery(QStringLiteral("([a-zA-Z][a-zA-Z0-9+.-]*://[^\\s?#]*)[?#]\\S*"));
    static const QRegularExpression looseQuery(QStringLiteral("[?#]\\S*=\\S*"));
    QString cleaned = text;
    cleaned.replace(urlQuery, QStringLiteral("\\1"));
    cleaned.replace(looseQuery, QString());
    return cleaned;
}

QString networkErrorForLog(const QNetworkReply& reply)
{
    return withoutUrlQueries(reply.errorString());
}

} // namespace kv::core
