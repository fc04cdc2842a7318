/*
 * Uploads gallery images one portfolio at a time, outside the widget that asked for it. start
 * registers a shared Run under the portfolio id and launches the execute coroutine, which updates
 * the Run's progress and finally hands the stored images to the bloc as one event. Signals carry
 * the portfolio id, and listeners read the numbers back through progress. Once execute has closed
 * a run through finish, that portfolio can start another.
 */
#include "features/portfolio/presentation/sections/gallery_upload_runs.h"

#include "core/logging/log_categories.h"
#include "core/utils/unique_stamp.h"
#include "features/portfolio/presentation/bloc/portfolio_management_bloc.h"
#include "features/portfolio/presentation/sections/portfolio_image_upload.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QFileInfo>

namespace kv::portfolio {

// Created on first use and never deleted, so a run suspended at a co_await can still reach it when
// it resumes.
GalleryUploadRuns& GalleryUploadRuns::instance()
{
    static auto* runs = new GalleryUploadRuns();
    return *runs;
}

bool GalleryUploadRuns::start(Start start)
{
    // An empty file list is refused too. The check comes before anything is registered, so a
    // refused start emits no signal.
    if (m_runs.contains(start.portfolioId) || start.files.isEmpty())
        return false;
    auto run = std::make_shared<Run>();
    // The file count is read here because the next line moves the list away.
    run->progress = {QStringLiteral("Preparing files..."), 0, int(start.files.size())};
    run->start = std::move(start);
    // Registered before report, so a listener that calls progress or isRunning from
    // progressChanged already finds the run.
    m_runs.insert(run->start.portfolioId, run);
    report(run);
    execute(run);
    return true;
}

GalleryRunProgress GalleryUploadRuns::progress(const QString& portfolioId) const
{
    // An unknown id gives a null pointer, answered with an empty status and 0 of 0 files.
    const auto run = m_runs.value(portfolioId);
    return run ? run->progress : GalleryRunProgress{};
}

void GalleryUploadRuns::attach(const QString& portfolioId, QWidget* section)
{
    if (const auto run = m_runs.value(portfolioId))
        run->start.shownBy = section;
}

void GalleryUploadRuns::report(const std::shared_ptr<Run>& run)
{
    Q_EMIT progressChanged(run->start.portfolioId);
}

void GalleryUploadRuns::finish(const std::shared_ptr<Run>& run, const GalleryRunEnd& end)
{
    // Removed before the signal, so a listener of runEnded sees the portfolio as free and may
    // start its next run at once.
    m_runs.remove(run->start.portfolioId);
    Q_EMIT runEnded(run->start.portfolioId, end);
}

// One file after another: compress, store, describe. A file that fails is logged and skipped;
// each compressed copy is deleted once its file has ended, stored or not.
QCoro::Task<void> GalleryUploadRuns::execute(std::shared_ptr<Run> run)
{
    // The coroutine holds its own shared_ptr, which keeps the Run and the start reference below
    // valid across each co_await.
    GalleryUploadRuns& self = instance();
    const Start& start = run->start;
    // One stamp serves the whole run and the file index tells its images apart: with stamp 1000
    // the third file gets the id 1000_2.
    const qint64 runStamp = core::nextUniqueMillis();
    QList<PortfolioGalleryItem> stored;
    try {
        for (int i = 0; i < start.files.size(); ++i) {
            const QString picked = start.files[i];
            const QString name = QFileInfo(picked).fileName();
            try {
                run->progress.status = QStringLiteral("Compressing %1...").arg(name);
                self.report(run);
                const QString failureLead = QStringLiteral("Failed to upload gallery image: ");
                // Held until the end of the try block, because the upload reads from the copy's
                // path.
                const std::shared_ptr<CompressedCopy> copy = co_await CompressedCopy::make(picked, failureLead);
                run->progress.status = QStringLiteral("Uploading %1...").arg(name);
                self.report(run);
                const QString url = co_await uploadPortfolioImage(copy->path(), name,
                                                                  PortfolioImageTarget{.userId = start.userId,
                                                                                       .portfolioId = start.portfolioId,
                                                                                       .folder = QStringLiteral("gallery"),
                                                                                       .prefix = QStringLiteral("gallery"),
                                                                                       .failureLead = failureLead});
                // The order counts stored images, the id counts picked files. With 4 existing
                // images and the second of three files failing, the ids end in _0 and _2 while the
                // orders are 4 and 5, without a gap.
                stored << PortfolioGalleryItem{.id = QStringLiteral("%1_%2").arg(runStamp).arg(i),
                                               .portfolioId = start.portfolioId,
                                               .imageUrl = url,
                                               .title = imageTitle(name),
                                               .description = std::nullopt,
                                               .category = QStringLiteral("Other"),
                                               .order = start.existingCount + stored.size(),
                                               .createdAt = core::DateTime::now()};
                run->progress.processed = i + 1;
                self.report(run);
            } catch (const std::exception& error) {
                qCWarning(lcPortfolio).noquote() << "❌ Gallery upload of" << name << "failed:" << error.what();
            }
        }
        if (stored.isEmpty()) {
            self.finish(run, {GalleryRunEnd::Kind::NothingStored, QString()});
            co_return;
        }
        // The bloc may have been destroyed during the uploads. Throwing here leads to the outer
        // catch, so the run still ends, as Failed.
        if (!start.bloc)
            throw std::runtime_error("the portfolio container has closed");
        // The section shown for the run, if there still is one: the editor hears of the outcome.
        QWidget* sender = start.shownBy ? start.shownBy.data() : start.host.data();
        start.bloc->add(AddGalleryItem{core::ViewContext{sender}, start.portfolioId, stored});
        // Sent means that the event was handed to the bloc, not that the bloc has finished with
        // it.
        self.finish(run, {GalleryRunEnd::Kind::Sent, QString()});
    } catch (const std::exception& error) {
        self.finish(run, {GalleryRunEnd::Kind::Failed, QString::fromUtf8(error.what())});
    }
}

} // namespace kv::portfolio
