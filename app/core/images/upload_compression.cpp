/*
 * Turns a list of picture paths into the paths to upload. A path with an accepted extension is
 * decoded upright at the reduced size, encoded as JPEG and written under a name from the
 * CopyFolder that the whole call shares. A standard exception on that way costs only the one
 * picture its copy, and its own path goes into the answer instead.
 */
#include "core/images/upload_compression.h"

#include "core/images/image_decoding.h"
#include "core/images/jpeg_encoding.h"
#include "core/logging/log_categories.h"
#include "core/utils/temporary_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kv::core::images {
namespace {

bool isCompressedType(const QString& path)
{
    // Only the file name is searched, so a dot in a folder name does not count: "a.jpg/scan" has
    // no extension here.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot).toLower();
    return extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")
        || extension == QLatin1String(".png") || extension == QLatin1String(".webp");
}

// Where the copies of one call go.
class CopyFolder {
public:
    explicit CopyFolder(QString temporaryFolder) : m_parent(std::move(temporaryFolder)) {}

    // A path for a copy named `baseName` that no earlier copy of this call holds.
    QString reserve(const QString& baseName)
    {
        if (!m_root)
            m_root = makeTemporaryFolder(m_parent, TemporaryFolderKind::compressed);
        const int seen = m_timesSeen.value(baseName) + 1;
        m_timesSeen.insert(baseName, seen);
        QDir folder(*m_root);
        if (seen > 1) {
            const QString sub = QString::number(seen);
            // mkpath also succeeds when the folder exists, as it does once another repeated name
            // has made "2".
            if (!folder.mkpath(sub))
                throw std::runtime_error("cannot make a folder in " + m_root->toStdString());
            folder.cd(sub);
        }
        return folder.filePath(baseName);
    }

private:
    QString m_parent;
    std::optional<QString> m_root;
    QHash<QString, int> m_timesSeen;
};

QString compressOne(const QString& path, CopyFolder& folder)
{
    try {
        const ImageHeader header = readImageHeader(path);
        const vips::VImage image = streamUpright(header, uploadCopySize(header.uprightSize()), VIPS_KERNEL_CUBIC);
        const QByteArray jpeg = encodeJpeg(image, kUploadCopyQuality);
        // Reserved only once the JPEG exists, so a picture that fails to decode makes no folder
        // and uses up no number.
        const QString copy = folder.reserve(QFileInfo(path).fileName());
        writeTemporaryCopyOrThrow(copy, jpeg);
        return copy;
    } catch (const UnknownImageFormat&) {
        // Not a picture: handed back as it is, nothing to report.
    } catch (const std::exception& error) {
        qCWarning(lcImages).noquote() << "🖼️ Compression failed, keeping the original:" << error.what();
    }
    return path;
}

} // namespace

QSize uploadCopySize(QSize upright)
{
    if (upright.width() <= kUploadCopyMaxWidth)
        return upright;
    // The cast keeps the division real: 4000x3000 gives 0.75 * 1080 = 810. A very flat 20000x5
    // gives 0.27, which rounds to 0 and is lifted to 1. A zero width has already returned above.
    const double height = double(upright.height()) / upright.width() * kUploadCopyMaxWidth;
    return QSize(kUploadCopyMaxWidth, std::max(1, int(std::round(height))));
}

QStringList compressForUpload(const QStringList& paths, const QString& temporaryFolder)
{
    CopyFolder folder(temporaryFolder);
    QStringList answers;
    answers.reserve(paths.size());
    for (const QString& path : paths)
        answers.append(isCompressedType(path) ? compressOne(path, folder) : path);
    return answers;
}

} // namespace kv::core::images
