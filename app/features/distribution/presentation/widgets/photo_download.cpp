/*
 * Checks a photo's name, address and target folder, fetches the bytes over HTTP and saves them
 * under a name not yet used in that folder. The checks run before the request, so input they
 * reject causes no network traffic. The path is chosen once the bytes have arrived, because the
 * extension follows their content.
 */
#include "features/distribution/presentation/widgets/photo_download.h"

#include "core/utils/content_type.h"
#include "core/utils/logged_urls.h"
#include "kavisto/channels/storage_types.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <variant>

namespace kv::distribution::photo_download {
namespace {

// Throwing ends the coroutine on the spot, so the code after each check can rely on its having
// passed.
void fail(const QString& reason)
{
    throw std::runtime_error(reason.toStdString());
}

} // namespace

bool isStorageUrl(const QString& url)
{
    return std::holds_alternative<storage_wire::DownloadUrlParts>(storage_wire::parseDownloadUrl(url));
}

QString freePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!dir.exists(name))
        return dir.filePath(name);
    // The suffix is cut at the last dot, so a taken "a.b.jpg" becomes "a.b (2).jpg"; a name
    // without a suffix gets no trailing dot.
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!dir.exists(candidate))
            return dir.filePath(candidate);
    }
}

QCoro::Task<QString> downloadPhoto(QString url, QString folder, QString name)
{
    // The name comes from a stored record: it must stay one plain segment inside the folder.
    const QString fileName = QFileInfo(name).fileName();
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") || fileName != name)
        fail(QStringLiteral("Invalid file name: ") + name);
    if (!isStorageUrl(url))
        fail(QStringLiteral("Not a storage address"));
    if (!QFileInfo(folder).isDir())
        fail(QStringLiteral("Folder not found: ") + folder);

    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    // A redirect is not followed: its 3xx status fails the check for 200 below, so bytes come only
    // from the address that was checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after the client, which is its QObject parent, so the reply is destroyed first and
    // is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived, so the reason comes from the network error instead.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        fail(status != 0 ? QStringLiteral("HTTP status %1").arg(status) : core::networkErrorForLog(*reply));
    const QByteArray bytes = reply->readAll();

    // The store keeps a JPEG copy of a PNG or WebP original: the saved name says what it holds.
    const QString path = freePath(folder, core::fileNameForContent(fileName, bytes));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
    co_return path;
}

} // namespace kv::distribution::photo_download
