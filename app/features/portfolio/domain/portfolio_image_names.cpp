/*
 * Derives a gallery title and a storage name from a picture's file name.
 */
#include "features/portfolio/domain/portfolio_image_names.h"

namespace kv::portfolio {

QString imageTitle(const QString& fileName)
{
    // Cuts at the first dot: "summer.trip.jpg" gives "Summer", and ".jpg" gives "New Photo".
    const QString head = fileName.section(QLatin1Char('.'), 0, 0);
    if (head.isEmpty())
        return QStringLiteral("New Photo");
    return head.left(1).toUpper() + head.mid(1);
}

QString storedImageName(const QString& prefix, qint64 millis, const QString& fileName)
{
    // Splits at the last dot: prefix "gallery", 1000 and "a.b.jpg" give "gallery_1000_a.b.jpg".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? fileName : fileName.left(dot);
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    return prefix + QLatin1Char('_') + QString::number(millis) + QLatin1Char('_') + stem + extension;
}

} // namespace kv::portfolio
