/*
 * Both names are built from the source path's extension alone; the original base name is dropped,
 * so "/a/IMG.JPG" with order 7 gives "page_7.jpg".
 */
#include "features/digital_album/domain/services/album_page_names.h"

namespace kv::digital_album {

QString lowerExtension(const QString& path)
{
    // Cutting to the last part first keeps a dot in a folder name from counting: "/a.b/photo" has
    // no extension.
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString pageFileName(const QString& path, int64_t order)
{
    return QStringLiteral("page_%1.%2").arg(order).arg(lowerExtension(path));
}

} // namespace kv::digital_album
