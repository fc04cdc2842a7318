// The gallery upload runs, one per portfolio at a time, held here rather than by the gallery
// section: a run goes on when its section is closed or rebuilt, a new section of that
// portfolio shows it, and it ends by sending the container the images it stored.
#pragma once

#include "core/utils/run_progress.h"
#include "features/portfolio/presentation/bloc/gallery_upload_run.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace kv::portfolio {

class GalleryUploadRuns : public QObject {
    Q_OBJECT
public:
    static GalleryUploadRuns& instance();

    using Start = GalleryUploadRun::Request;
    // False when a run of that portfolio is still going.
    bool start(Start start);
    bool isRunning(const QString& portfolioId) const { return m_runs.contains(portfolioId); }
    // Empty when no run of the portfolio goes on.
    core::RunProgress progress(const QString& portfolioId) const;
    // A new section of the portfolio takes over showing its run.
    void attach(const QString& portfolioId, QWidget* section);

Q_SIGNALS:
    void progressChanged(const QString& portfolioId);
    void runEnded(const QString& portfolioId, const kv::portfolio::GalleryRunEnd& end);

private:
    struct Running {
        QPointer<GalleryUploadRun> run;
        core::RunProgress progress;
    };
    explicit GalleryUploadRuns(QObject* parent = nullptr) : QObject(parent) {}

    QHash<QString, Running> m_runs;
};

} // namespace kv::portfolio
