#include "features/distribution/domain/services/face_recognition_api_service.h"

#include "core/errors/error_text.h"
#include "core/logging/log_categories.h"
#include "core/utils/completer.h"
#include "core/utils/logged_urls.h"
#include "core/utils/worker.h"

#include "kavisto/deployment_settings.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>
#include <stdexcept>
#include <string>

namespace kv::distribution {
namespace {

// The file name as the part's header carries it: no character that could end the header
// line or the quoted name.
QString partFileName(const QString& path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
    return name;
}

QHttpMultiPart* imageForm(const QString& path)
{
    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    auto* file = new QFile(path, form);
    if (!file->open(QIODevice::ReadOnly)) {
        const std::string reason = file->errorString().toStdString();
        delete form;
        throw std::runtime_error("cannot read the image: " + reason);
    }
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"images\"; filename=\"%1\"").arg(partFileName(path)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    part.setBodyDevice(file);
    form->append(part);
    return form;
}

// One manager for every request: making and ending one per request would start and join a
// network thread on the UI thread each time.
QNetworkAccessManager* sharedNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
        // Ended while the application is still whole: as the application's child it would go only
        // after the event loop's end, and the requests its network thread still held were lost.
        qAddPostRoutine([] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete network.data();
        });
    }
    return network;
}

// Ends when the answer's status and headers are in, or when the reply ended without them.
QCoro::Task<void> headersOrEnd(QPointer<QNetworkReply> reply)
{
    if (!reply || reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        co_return;
    auto arrived = std::make_shared<core::Completer<void>>();
    const auto done = [arrived] {
        if (!arrived->isCompleted())
            arrived->complete();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, done);
    QObject::connect(reply, &QNetworkReply::finished, reply, done);
    QObject::connect(reply, &QObject::destroyed, done);
    co_await arrived->result();
}

// The body as text in the charset the answer names; without one UTF-8 for JSON, else Latin-1.
QString decodeBody(const QByteArray& body, const QString& contentType)
{
    // One per call: this runs on worker threads, and the class promises no more than reentrancy.
    const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch charset = charsetPattern.match(contentType);
    if (!charset.hasMatch()) {
        if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive))
            return QString::fromUtf8(body);
        return QString::fromLatin1(body);
    }
    QStringDecoder decoder(charset.captured(1).toLatin1().constData());
    if (!decoder.isValid())
        throw std::runtime_error("unknown character set: " + charset.captured(1).toStdString());
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw std::runtime_error("the answer is not valid " + charset.captured(1).toStdString());
    return text;
}

// A whole answer as it came: its status and, for a 200, its body and content type.
struct Answer {
    int status = 0;
    QByteArray body;
    QString contentType;
};

// Posts the image and waits for the whole answer. The reply is let go before this ends.
QCoro::Task<Answer> post(QString endpoint, QString path, core::Sleep sleep)
{
    QHttpMultiPart* form = imageForm(path);
    QNetworkRequest request{QUrl(endpoint)};
    QPointer<QNetworkReply> reply = sharedNetwork()->post(request, form);
    form->setParent(reply);
    // Aborted and let go when this coroutine ends, however it ends.
    const auto release = [](QNetworkReply* r) {
        if (r) {
            r->abort();
            r->deleteLater();
        }
    };
    const std::unique_ptr<QNetworkReply, decltype(release)> owner(reply.data(), release);

    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &tooLarge] {
        if (!tooLarge && reply->bytesAvailable() > FaceRecognitionApiService::kMaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });

    co_await core::withTimeout<void>([reply] { return headersOrEnd(reply); },
                                     FaceRecognitionApiService::kHeadersLimit,
                                     QStringLiteral("no answer within 30 seconds"), sleep);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw std::runtime_error(core::networkErrorForLog(*reply).toStdString());
    if (status.toInt() != 200)
        co_return Answer{.status = status.toInt()};
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > FaceRecognitionApiService::kMaxAnswerBytes)
        throw std::runtime_error("the answer is larger than 16 MiB");
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (tooLarge)
        throw std::runtime_error("the answer is larger than 16 MiB");
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(core::networkErrorForLog(*reply).toStdString());
    co_return Answer{.status = 200,
                     .body = reply->readAll(),
                     .contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString()};
}

// Decoding and parsing up to 16 MiB: a worker's job.
FaceRecognitionResponse readAnswer(QByteArray body, QString contentType)
{
    const QString text = decodeBody(body, contentType);
    return FaceRecognitionResponse::fromJson(Json::parse(text.toStdString()));
}

QCoro::Task<FaceRecognitionResponse> request(QString endpoint, QString path, core::Sleep sleep)
{
    Answer answer = co_await post(std::move(endpoint), std::move(path), std::move(sleep));
    if (answer.status != 200)
        co_return FaceRecognitionResponse::failed(QStringLiteral("API request failed with status: ")
                                                  + QString::number(answer.status));
    // Nothing of a caller's is touched after the wait: the answer comes back as a value.
    co_return co_await core::onWorker(&readAnswer, std::move(answer.body), std::move(answer.contentType));
}

} // namespace

FaceRecognitionApiService::FaceRecognitionApiService()
    : FaceRecognitionApiService(QString::fromUtf8(deployment::faceRecognitionEndpoint.data(),
                                                  qsizetype(deployment::faceRecognitionEndpoint.size())))
{
}

FaceRecognitionApiService::FaceRecognitionApiService(QString endpoint, core::Sleep sleep)
    : m_endpoint(std::move(endpoint)), m_sleep(std::move(sleep))
{
}

QCoro::Task<FaceRecognitionResponse> FaceRecognitionApiService::recognizeFaces(QString path) const
{
    if (!QFileInfo(path).isFile())
        co_return FaceRecognitionResponse::failed(QStringLiteral("Image file does not exist"));
    try {
        co_return co_await request(m_endpoint, path, m_sleep);
    } catch (...) {
        const QString error = core::errorText(std::current_exception());
        qCWarning(lcDistribution).noquote() << "Face recognition failed for" << path.section(QLatin1Char('/'), -1) << ":" << error;
        co_return FaceRecognitionResponse::failed(QStringLiteral("Face recognition failed: ") + error);
    }
}

} // namespace kv::distribution
