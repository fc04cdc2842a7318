/*
 * Turns a picked picture into a temporary copy that an album page can use. pickerTargetSize works
 * out the size to aim for, and compressPickedImage compares it with the upright size from the
 * header: equal means a plain file copy, anything else a decode, shrink and JPEG encode. Failures
 * on either path meet in one catch and come back as text in the answer.
 */
#include "features/digital_album/presentation/widgets/picker_compression.h"

#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/images/vips_runtime.h"
#include "core/utils/temporary_folders.h"
#include "core/utils/user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

namespace kv::digital_album {

QSize pickerTargetSize(QSize size)
{
    const int w = size.width(), h = size.height();
    if (std::max(w, h) <= kPickerMaxSide)
        return size;
    // The scale comes from the side ratio: 4000 by 3000 gives 0.75 * 2048 = 1536, so 2048 by 1536.
    if (h < w)
        return {kPickerMaxSide, int(std::lround(double(h) / w * kPickerMaxSide))};
    // Tall and square pictures come here: 3000 by 4000 divides 2048 by 1.333 and gives 1536 by
    // 2048.
    return {int(std::lround(kPickerMaxSide / (double(h) / w))), kPickerMaxSide};
}

PickerCompression compressPickedImage(const QString& path, const QString& temporaryFolder)
{
    PickerCompression answer;
    try {
        // Before anything is read: a FIFO would block this worker, a device or a huge file
        // would never end.
        core::requireUserFile(path, core::kMaxPictureFileBytes);
        core::images::ensureVipsStarted();
        core::images::ImageHeader header;
        try {
            header = core::images::readImageHeader(path);
        } catch (const core::images::UndecodableImage&) {
            answer.errorMessage = QStringLiteral("Could not decode image");
            return answer;
        }
        const QSize target = pickerTargetSize(header.uprightSize());
        // Set before the copy exists, so after a later failure it can be true while isSuccess is
        // false.
        answer.unchanged = target == header.uprightSize();

        // A folder of its own per copy: equal picked names never meet.
        core::TemporaryFolder folder(temporaryFolder, core::TemporaryFolderKind::picked);
        const QString copyPath = folder.filePath(QStringLiteral("compressed_") + QFileInfo(path).fileName());
        if (answer.unchanged) {
            // The kernel copies the bytes; they never pass through this process's memory.
            std::error_code error;
            std::filesystem::copy_file(QFile::encodeName(path).toStdString(), QFile::encodeName(copyPath).toStdString(),
                                       error);
            if (error)
                throw std::runtime_error("Cannot write " + copyPath.toStdString() + ": " + error.message());
        } else {
            const QByteArray bytes =
                core::images::encodeJpeg(core::images::decodeUpright(header, target, VIPS_KERNEL_CUBIC), kPickerJpegQuality);
            if (const std::optional<QString> failure = core::writeTemporaryCopy(copyPath, bytes))
                throw std::runtime_error("Cannot write " + copyPath.toStdString());
        }
        // Comes only once the copy is written: a throw before this leaves the folder to the
        // TemporaryFolder object.
        folder.release();
        answer.isSuccess = true;
        answer.copyPath = copyPath;
    } catch (const std::exception& error) {
        answer.isSuccess = false;
        answer.errorMessage = QString::fromUtf8(error.what());
    }
    return answer;
}

} // namespace kv::digital_album
