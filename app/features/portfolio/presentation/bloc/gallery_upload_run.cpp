/*
 * Uploads the chosen gallery pictures one after another, then hands all that succeeded to the
 * portfolio bloc in a single event. handOver drives the run, and storeOne compresses and uploads
 * one file while reporting progress. A file that fails with a standard exception is logged and
 * skipped, so the rest still go through.
 */
#include "features/portfolio/presentation/bloc/gallery_upload_run.h"

#include "core/logging/log_categories.h"
#include "core/utils/unique_stamp.h"
#include "features/portfolio/domain/portfolio_image_names.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/uploads/portfolio_image_upload.h"

#include <QFileInfo>
#include <QWidget>

#include <stdexcept>

namespace kv::portfolio {

core::RunProgress GalleryUploadRun::firstProgress(const Request& request)
{
    return {.current = 0, .total = int(request.files.size()), .status = QStringLiteral("Preparing files...")};
}

// The first progress is computed from m_request because request has been moved from by then. This
// relies on m_request being declared before m_progress.
GalleryUploadRun::GalleryUploadRun(Request request, QObject* owner)
    : ReportingRun(owner)
    , m_request(std::move(request))
    , m_progress(firstProgress(m_request))
{
}

// Changes which widget handOver names as the sender, so it matters only before the event is added.
void GalleryUploadRun::showIn(QWidget* section)
{
    m_request.shownBy = section;
}

GalleryUploadRun::Outcome GalleryUploadRun::outcomeOfError(const std::exception_ptr& error)
{
    return {GalleryRunEnd::Kind::Failed, core::errorText(error)};
}

// Changes the status alone and leaves the file count as it was.
void GalleryUploadRun::report(const QString& status)
{
    m_progress.status = status;
    Q_EMIT progressed(m_progress);
}

QCoro::Task<std::optional<GalleryUploadRun::Outcome>> GalleryUploadRun::handOver()
{
    // One stamp serves the whole run; the file index added to it keeps the item ids apart.
    m_stamp = core::nextUniqueMillis();
    QList<PortfolioGalleryItem> stored;
    for (int i = 0; i < m_request.files.size(); ++i) {
        // The order counts stored items, not files, so a failure leaves no gap. With 5 existing
        // items and three files of which the second fails, the orders are 5 and 6, while the ids
        // end in _0 and _2.
        if (auto item = co_await storeOne(i, m_request.existingCount + stored.size()))
            stored << std::move(*item);
    }
    if (stored.isEmpty())
        co_return Outcome{GalleryRunEnd::Kind::NothingStored, QString()};
    // Tested after the uploads because the bloc may go away while they are awaited.
    if (!m_request.bloc)
        throw std::runtime_error("the portfolio container has closed");
    // The section shown for the run, if there still is one: the editor hears of the outcome.
    QWidget* sender = m_request.shownBy ? m_request.shownBy.data() : m_request.host.data();
    m_request.bloc->add(AddGalleryItem{core::ViewContext{sender}, m_request.portfolioId, stored});
    // Sent means that the event was handed to the bloc, not that the portfolio has been saved.
    co_return Outcome{GalleryRunEnd::Kind::Sent, QString()};
}

QCoro::Task<std::optional<PortfolioGalleryItem>> GalleryUploadRun::storeOne(int index, int64_t order)
{
    const QString name = QFileInfo(m_request.files[index]).fileName();
    try {
        report(QStringLiteral("Compressing %1...").arg(name));
        const QString failureLead = QStringLiteral("Failed to upload gallery image: ");
        // The copy stays held until the try block ends, so it outlasts the upload that reads its
        // path.
        const std::shared_ptr<CompressedCopy> copy = co_await CompressedCopy::make(m_request.files[index], failureLead);
        report(QStringLiteral("Uploading %1...").arg(name));
        // Sends the compressed copy's file but keeps the original file name.
        const QString url = co_await uploadPortfolioImage(copy->path(), name,
                                                          PortfolioImageTarget{.userId = m_request.userId,
                                                                               .portfolioId = m_request.portfolioId,
                                                                               .folder = QStringLiteral("gallery"),
                                                                               .prefix = QStringLiteral("gallery"),
                                                                               .failureLead = failureLead});
        // Moves only on success and follows the file index: if the second of three files fails,
        // the count goes from 1 to 3.
        m_progress.current = index + 1;
        Q_EMIT progressed(m_progress);
        co_return PortfolioGalleryItem{.id = QStringLiteral("%1_%2").arg(m_stamp).arg(index),
                                       .portfolioId = m_request.portfolioId,
                                       .imageUrl = url,
                                       .title = imageTitle(name),
                                       .description = std::nullopt,
                                       .category = QStringLiteral("Other"),
                                       .order = order,
                                       .createdAt = core::DateTime::now()};
    } catch (const std::exception& error) {
        // Ends the error here, so that handOver sees none and goes on to the next file.
        qCWarning(lcPortfolio).noquote() << "❌ Gallery upload of" << name << "failed:" << error.what();
    }
    co_return std::nullopt;
}

} // namespace kv::portfolio
