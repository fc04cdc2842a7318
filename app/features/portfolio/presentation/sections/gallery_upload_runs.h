// Gallery upload runs, one per portfolio at a time, held here rather than by the gallery
// section: a run goes on when its section is closed or rebuilt, a new section of that
// portfolio shows it, and it ends by sending the container the images it stored.
#pragma once

#include "features/portfolio/domain/entities/portfolio_gallery_item.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <memory>

namespace kv::portfolio {

class PortfolioManagementBloc;

struct GalleryRunProgress {
    QString status;
    int processed = 0;
    int fileCount = 0;
};

// How a run ended.
struct GalleryRunEnd {
    enum class Kind { Sent, NothingStored, Failed };
    Kind kind = Kind::Sent;
    // Failed: the error's text.
    QString error;
};

class GalleryUploadRuns : public QObject {
    Q_OBJECT
public:
    static GalleryUploadRuns& instance();

    struct Start {
        QPointer<PortfolioManagementBloc> bloc;
        QString portfolioId;
        QString userId;
        // The gallery's length when the run starts: the first image's order.
        int64_t existingCount = 0;
        QStringList files;
        // The section shown for the run: its view goes with the container event.
        QPointer<QWidget> shownBy;
        // Where the section stands (the editor's section area): the event's view once the
        // section itself is gone, so the editor still takes over the stored gallery.
        QPointer<QWidget> host;
    };
    // False when a run of that portfolio is still going.
    bool start(Start start);
    bool isRunning(const QString& portfolioId) const { return m_runs.contains(portfolioId); }
    GalleryRunProgress progress(const QString& portfolioId) const;
    // A new section of the portfolio takes over showing its run.
    void attach(const QString& portfolioId, QWidget* section);

Q_SIGNALS:
    void progressChanged(const QString& portfolioId);
    void runEnded(const QString& portfolioId, const kv::portfolio::GalleryRunEnd& end);

private:
    struct Run {
        Start start;
        GalleryRunProgress progress;
    };
    explicit GalleryUploadRuns(QObject* parent = nullptr) : QObject(parent) {}
    static QCoro::Task<void> execute(std::shared_ptr<Run> run);
    void report(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run, const GalleryRunEnd& end);

    QHash<QString, std::shared_ptr<Run>> m_runs;
};

} // namespace kv::portfolio
