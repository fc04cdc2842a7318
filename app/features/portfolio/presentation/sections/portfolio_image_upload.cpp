/*
 * Takes a picked picture through compression, upload and removal of the temporary copy, in that
 * order, and answers its download URL. storePortfolioImage runs the chain; uploadPortfolioImage
 * does the storage part and turns a failure into one message led by the target's text. An
 * exception ends the chain, so the copy is discarded only after a successful upload.
 */
#include "features/portfolio/presentation/sections/portfolio_image_upload.h"

#include "core/bloc/bloc_provider.h"
#include "core/cloud/storage.h"
#include "core/services/signed_in_user_service.h"
#include "core/utils/app_functions.h"
#include "core/utils/content_type.h"
#include "core/utils/unique_stamp.h"
#include "features/portfolio/presentation/sections/section_rules.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace kv::portfolio {

std::optional<QString> signedInUserId(const QWidget* view)
{
    return core::BlocProvider::of<core::SignedInUserService>(view).userId();
}

// Parameters are taken by value because the coroutine still needs them after it suspends, when the
// caller's strings may be gone.
QCoro::Task<QString> uploadPortfolioImage(QString localPath, QString fileName, PortfolioImageTarget target)
{
    try {
        // Empty segments would vanish from the path and put the object somewhere else.
        if (target.userId.isEmpty() || target.portfolioId.isEmpty())
            throw std::runtime_error("the portfolio has not been saved yet");
        const QString objectName = storedImageName(target.prefix, core::nextUniqueMillis(), fileName);
        // The multi-argument arg() fills all places in one pass, so a %1 inside a file name is not
        // replaced.
        const QString path = QStringLiteral("portfolios/%1/%2/%3/%4")
                                 .arg(target.userId, target.portfolioId, target.folder, objectName);
        const cloud::StorageReference ref = cloud::Storage::instance().ref(path);
        cloud::SettableMetadata metadata;
        metadata.contentType = core::contentTypeOfFile(localPath);
        co_await ref.putFile(localPath, metadata).result();
        co_return co_await ref.getDownloadURL();
    } catch (const std::exception& error) {
        throw std::runtime_error((target.failureLead + QString::fromUtf8(error.what())).toStdString());
    }
}

QCoro::Task<QString> storePortfolioImage(QString pickedPath, PortfolioImageTarget target)
{
    const QStringList compressed = co_await core::AppFunctions::compressFiles({pickedPath});
    // An empty answer from the compression falls back to the picked file. The stored name below
    // comes from the picked path, not from the copy.
    const QString toStore = compressed.value(0, pickedPath);
    const QString url = co_await uploadPortfolioImage(toStore, QFileInfo(pickedPath).fileName(), target);
    discardCompressedCopy(toStore, pickedPath);
    co_return url;
}

void discardCompressedCopy(const QString& copyPath, const QString& pickedPath)
{
    // When nothing was compressed both paths name the same file, and deleting it would destroy the
    // user's original. Absolute paths let a relative and a full spelling compare equal.
    if (QFileInfo(copyPath).absoluteFilePath() == QFileInfo(pickedPath).absoluteFilePath())
        return;
    if (!QFile::remove(copyPath))
        qWarning().noquote() << "⚠️ Could not delete the compressed copy" << copyPath;
    // The copy's own folder, made for that one compression call; removed only when empty.
    QDir().rmdir(QFileInfo(copyPath).absolutePath());
}

} // namespace kv::portfolio
