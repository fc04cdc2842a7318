// What the photo preparation of one upload works with: its own temporary folder for the JPEG
// copies it makes, the face service it asks, the settings it reads and the clock its waits run
// on. Uploads may overlap; the clean-up of one context deletes only that context's copies. The
// folder is removed with the context, or when the program ends while the context is still held.
#pragma once

#include "core/models/performance_settings.h"
#include "core/utils/temporary_items.h"
#include "core/utils/timeout.h"
#include "features/distribution/domain/services/face_recognition_api_service.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::distribution {

// Where a context reads its settings from: the effective performance settings by default.
using SettingsSource = std::function<QCoro::Task<core::PerformanceSettings>()>;

class PreparationContext {
public:
    struct Options {
        std::optional<FaceRecognitionApiService> faceService; // the deployment's when none
        core::Sleep sleep;                                    // real timers when empty
        SettingsSource settings;                              // the effective settings when empty
        QString temporaryFolder;                              // the system's when empty
    };

    // Makes the context's folder below the temporary directory; throws std::runtime_error when it
    // cannot.
    static QCoro::Task<std::shared_ptr<PreparationContext>> create(Options options = {});

    PreparationContext(const PreparationContext&) = delete;
    PreparationContext& operator=(const PreparationContext&) = delete;

    const FaceRecognitionApiService& faceService() const { return m_faceService; }
    const core::Sleep& sleep() const { return m_sleep; }
    QCoro::Task<core::PerformanceSettings> settings() const;

    // A new path "compressed_<ms>_<µs>.jpg" in the context's folder; no two are alike.
    QString newCopyPath() const;
    // The copies made so far and not yet cleaned up.
    const QSet<QString>& tempFiles() const { return m_tempFiles; }
    void keep(const QString& path) { m_tempFiles.insert(path); }
    void forgetTempFiles() { m_tempFiles.clear(); }
    const QString& folder() const { return m_folder; }

private:
    explicit PreparationContext(Options options);

    FaceRecognitionApiService m_faceService;
    core::Sleep m_sleep;
    SettingsSource m_settings;
    // The folder goes with the context, or at the program's end when the context is never let go.
    core::TemporaryItems m_leftovers;
    QString m_folder;
    QSet<QString> m_tempFiles;
};

} // namespace kv::distribution
