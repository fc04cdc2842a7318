// One run of photo preparation: its own temporary folder for the JPEG copies it makes, the
// face service it asks, the settings it reads and the clock its waits run on. Runs may
// overlap; the clean-up of one run deletes only that run's copies. The folder is removed with
// the run, or when the program ends while the run is still under way.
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

// Where a run reads its settings from: the effective performance settings by default.
using SettingsSource = std::function<QCoro::Task<core::PerformanceSettings>()>;

class ProcessingRun {
public:
    struct Options {
        std::optional<FaceRecognitionApiService> faceService; // the deployment's when none
        core::Sleep sleep;                                    // real timers when empty
        SettingsSource settings;                              // the effective settings when empty
        QString temporaryFolder;                              // the system's when empty
    };

    // Makes the run's folder below the temporary directory; throws std::runtime_error when it
    // cannot.
    static QCoro::Task<std::shared_ptr<ProcessingRun>> start(Options options = {});

    ProcessingRun(const ProcessingRun&) = delete;
    ProcessingRun& operator=(const ProcessingRun&) = delete;

    const FaceRecognitionApiService& faceService() const { return m_faceService; }
    const core::Sleep& sleep() const { return m_sleep; }
    QCoro::Task<core::PerformanceSettings> settings() const;

    // A new path "compressed_<ms>_<µs>.jpg" in the run's folder; no two are alike.
    QString newCopyPath() const;
    // The copies made so far and not yet cleaned up.
    const QSet<QString>& tempFiles() const { return m_tempFiles; }
    void keep(const QString& path) { m_tempFiles.insert(path); }
    void forgetTempFiles() { m_tempFiles.clear(); }
    const QString& folder() const { return m_folder; }

private:
    explicit ProcessingRun(Options options);

    FaceRecognitionApiService m_faceService;
    core::Sleep m_sleep;
    SettingsSource m_settings;
    // The folder goes with the run, or at the program's end when the run never ends.
    core::TemporaryItems m_leftovers;
    QString m_folder;
    QSet<QString> m_tempFiles;
};

} // namespace kv::distribution
