/*
 * Takes a picked picture through check, compression and upload to a download URL, as coroutines.
 * storePortfolioImage has CompressedCopy::make check and compress the file, then hands the copy's
 * path to uploadPortfolioImage, which does its own check because it can also be called alone. The
 * copy's lifetime does the cleaning up: its destructor queues the deletion, so it has to outlive
 * the upload.
 */
#include "features/portfolio/presentation/uploads/portfolio_image_upload.h"

#include "core/cloud/storage.h"
#include "core/logging/log_categories.h"
#include "core/utils/app_functions.h"
#include "core/utils/content_type.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/unique_stamp.h"
#include "core/utils/user_file.h"
#include "features/portfolio/domain/portfolio_image_names.h"

#include <QFileInfo>
#include <QThreadPool>

#include <stdexcept>

namespace kv::portfolio {

QCoro::Task<QString> uploadPortfolioImage(QString localPath, QString fileName, PortfolioImageTarget target)
{
    try {
        // Empty segments would vanish from the path and put the object somewhere else.
        if (target.userId.isEmpty() || target.portfolioId.isEmpty())
            throw std::runtime_error("the portfolio has not been saved yet");
        core::requireUserFile(localPath, core::kMaxPictureFileBytes);
        const QString objectName = storedImageName(target.prefix, core::nextUniqueMillis(), fileName);
        // The four-argument arg() fills the places in one pass, so a file name that itself holds
        // "%1" is left as it is.
        const QString path = QStringLiteral("portfolios/%1/%2/%3/%4")
                                 .arg(target.userId, target.portfolioId, target.folder, objectName);
        const cloud::StorageReference ref = cloud::Storage::instance().ref(path);
        cloud::SettableMetadata metadata;
        metadata.contentType = core::contentTypeOfFile(localPath);
        co_await ref.putFile(localPath, metadata).result();
        co_return co_await ref.getDownloadURL();
    } catch (const std::exception& error) {
        // The missing id above is caught here too and leaves as "Failed to upload gallery image:
        // the portfolio has not been saved yet".
        throw std::runtime_error((target.failureLead + QString::fromUtf8(error.what())).toStdString());
    }
}

QCoro::Task<QString> storePortfolioImage(QString pickedPath, PortfolioImageTarget target)
{
    // Held in a local so that it lives until the upload has finished or thrown; a temporary would
    // queue the deletion before the file is sent.
    const std::shared_ptr<CompressedCopy> copy = co_await CompressedCopy::make(pickedPath, target.failureLead);
    co_return co_await uploadPortfolioImage(copy->path(), QFileInfo(pickedPath).fileName(), target);
}

QCoro::Task<std::shared_ptr<CompressedCopy>> CompressedCopy::make(QString pickedPath, QString failureLead)
{
    try {
        core::requireUserFile(pickedPath, core::kMaxPictureFileBytes);
    } catch (const core::UserFileRefused& refused) {
        throw std::runtime_error((failureLead + QString::fromUtf8(refused.what())).toStdString());
    }
    const QStringList compressed = co_await core::AppFunctions::compressFiles({pickedPath});
    // An empty result falls back to the picked path; the destructor then finds both paths equal
    // and deletes nothing.
    co_return std::make_shared<CompressedCopy>(compressed.value(0, pickedPath), pickedPath);
}

CompressedCopy::CompressedCopy(QString copyPath, QString pickedPath)
    : m_copyPath(std::move(copyPath))
    , m_pickedPath(std::move(pickedPath))
{
}

CompressedCopy::~CompressedCopy()
{
    // Absolute forms are compared so that a relative and a full spelling of the picked file still
    // match.
    if (QFileInfo(m_copyPath).absoluteFilePath() == QFileInfo(m_pickedPath).absoluteFilePath())
        return;
    // Off the UI thread: freeing a file's blocks can wait on the disk for a tenth of a second.
    QThreadPool::globalInstance()->start([copy = m_copyPath] {
        if (!core::removeCompressedCopy(copy))
            qCWarning(lcPortfolio).noquote() << "⚠️ Could not delete the compressed copy" << copy;
    });
}

} // namespace kv::portfolio
