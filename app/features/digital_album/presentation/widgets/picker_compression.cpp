#include "features/digital_album/presentation/widgets/picker_compression.h"

#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/images/vips_runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <exception>

namespace kv::digital_album {

QSize pickerTargetSize(QSize size)
{
    const int w = size.width(), h = size.height();
    if (std::max(w, h) <= kPickerMaxSide)
        return size;
    if (h < w)
        return {kPickerMaxSide, int(std::lround(double(h) / w * kPickerMaxSide))};
    return {int(std::lround(kPickerMaxSide / (double(h) / w))), kPickerMaxSide};
}

PickerCompression compressPickedImage(const QString& path, const QString& temporaryFolder)
{
    PickerCompression answer;
    try {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            throw std::runtime_error("Cannot read " + path.toStdString() + ": " + source.errorString().toStdString());
        QByteArray bytes = source.readAll();
        source.close();

        core::images::ensureVipsStarted();
        core::images::ImageHeader header;
        try {
            header = core::images::readImageHeader(path);
        } catch (const core::images::UndecodableImage&) {
            answer.errorMessage = QStringLiteral("Could not decode image");
            return answer;
        }
        const QSize target = pickerTargetSize(header.uprightSize());
        answer.unchanged = target == header.uprightSize();
        if (!answer.unchanged)
            bytes = core::images::encodeJpeg(core::images::decodeUpright(header, target, VIPS_KERNEL_CUBIC),
                                             kPickerJpegQuality);

        // A folder of its own per copy: equal picked names never meet.
        QTemporaryDir folder(QDir(temporaryFolder).filePath(QStringLiteral("kavisto-picked-XXXXXX")));
        if (!folder.isValid())
            throw std::runtime_error("Cannot make a folder under " + temporaryFolder.toStdString());
        folder.setAutoRemove(false);
        const QString copyPath = folder.filePath(QStringLiteral("compressed_") + QFileInfo(path).fileName());
        QSaveFile copy(copyPath);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
            throw std::runtime_error("Cannot write " + copyPath.toStdString());
        answer.isSuccess = true;
        answer.copyPath = copyPath;
    } catch (const std::exception& error) {
        answer.isSuccess = false;
        answer.errorMessage = QString::fromUtf8(error.what());
    }
    return answer;
}

} // namespace kv::digital_album
