// The client of the outside face recognition service: one multipart POST per photo, the JSON
// answer read into a FaceRecognitionResponse. It never fails: every problem comes back as an
// unsuccessful answer. UI thread; several requests may be in flight, they share nothing.
#pragma once

#include "core/utils/timeout.h"
#include "features/distribution/domain/services/face_recognition_response.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace kv::distribution {

class FaceRecognitionApiService {
public:
    static constexpr std::chrono::seconds kHeadersLimit{30};
    // Answers larger than this are refused rather than held in memory.
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

    // The deployment's endpoint.
    FaceRecognitionApiService();
    // `sleep` measures the limit for the answer's status and headers (a real timer when empty).
    explicit FaceRecognitionApiService(QString endpoint, core::Sleep sleep = {});

    // Sends the file at `path` as the single part "images" and reads the answer:
    // "Image file does not exist", "API request failed with status: <code>", or
    // "Face recognition failed: <error>" when anything else goes wrong.
    QCoro::Task<FaceRecognitionResponse> recognizeFaces(QString path) const;

    const QString& endpoint() const { return m_endpoint; }

private:
    QString m_endpoint;
    core::Sleep m_sleep;
};

} // namespace kv::distribution
