/*
 * Resolves links before comparing paths, so that a link inside the project folder cannot lead a
 * sync to a file elsewhere.
 */
#include "features/photo_selection/presentation/bloc/sync/sync_source.h"

#include <QFileInfo>

#include <stdexcept>

namespace kv::photo_selection::sync_source {

std::optional<QString> projectCopy(const QString& projectFolder, const QString& path, Refusal& refusal)
{
    // canonicalFilePath is empty for a path that does not exist, so a deleted folder is refused
    // like one that was never set.
    const QString root = projectFolder.isEmpty() ? QString() : QFileInfo(projectFolder).canonicalFilePath();
    if (root.isEmpty()) {
        refusal = {Refusal::Kind::noProjectFolder, QStringLiteral("the project has no local folder")};
        return std::nullopt;
    }
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    if (real.isEmpty()) {
        refusal = {Refusal::Kind::missing, QStringLiteral("file not found: ") + path};
        return std::nullopt;
    }
    // The added slash keeps /work/shoot2/a.jpg from counting as inside /work/shoot.
    if (!real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile()) {
        refusal = {Refusal::Kind::outsideProject, QStringLiteral("it lies outside the project folder: ") + path};
        return std::nullopt;
    }
    return real;
}

void requireReadable(const QString& path)
{
    const QFileInfo file(path);
    // Existence is tested first because a missing file is not readable either and would get the
    // wrong text.
    if (!file.exists())
        throw std::runtime_error(("file not found: " + path).toStdString());
    if (!file.isReadable())
        throw std::runtime_error(("permission denied: " + path).toStdString());
}

} // namespace kv::photo_selection::sync_source
