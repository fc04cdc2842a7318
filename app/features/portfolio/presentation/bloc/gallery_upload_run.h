// One upload of picked images to a portfolio's gallery: one file after another, compressed,
// stored and described; a file that fails is logged and skipped, and each compressed copy is
// deleted once its file has ended, stored or not. It ends by sending the container the images
// it stored. Its progress is the files processed of all files, with what it is doing now.
//
// The run owns itself and ends with `finished`; its owner is the list of gallery runs, which
// outlives it.
#pragma once

#include "core/utils/self_owned_run.h"
#include "features/portfolio/domain/entities/portfolio_gallery_item.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

namespace kv::portfolio {

class PortfolioManagementBloc;

// How a gallery run ended.
struct GalleryRunEnd {
    enum class Kind { Sent, NothingStored, Failed };
    Kind kind = Kind::Sent;
    // Failed: the error's text.
    QString error;
};

class GalleryUploadRun : public core::ReportingRun<GalleryUploadRun> {
    Q_OBJECT
public:
    struct Request {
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
    using Outcome = GalleryRunEnd;

    // The progress before the first file is worked on.
    static core::RunProgress firstProgress(const Request& request);

    // A new section of the portfolio takes over showing the run.
    void showIn(QWidget* section);

Q_SIGNALS:
    void finished(const kv::portfolio::GalleryRunEnd& end);

private:
    friend class core::ReportingRun<GalleryUploadRun>;

    GalleryUploadRun(Request request, QObject* owner);
    static Outcome outcomeOfError(const std::exception_ptr& error);
    QCoro::Task<std::optional<Outcome>> handOver();
    // The gallery item of the `index`th file once it is stored; none when it failed.
    QCoro::Task<std::optional<PortfolioGalleryItem>> storeOne(int index, int64_t order);
    void report(const QString& status);

    Request m_request;
    core::RunProgress m_progress;
    // Ids of this run's items: "<stamp>_<file index>".
    qint64 m_stamp = 0;
};

} // namespace kv::portfolio
