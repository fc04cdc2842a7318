#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include "core/services/local_storage_service.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::photo_selection::handover {
namespace {

void appendFiles(const LocalObjectList& nodes, QStringList& paths)
{
    for (const LocalObjectEntity& node : nodes) {
        if (node.isFolder()) {
            if (node.children())
                appendFiles(*node.children(), paths);
        } else {
            paths << node.localFilePath();
        }
    }
}

bool hasHandOverExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(path).mid(dot + 1);
    for (const char* known : {"jpg", "jpeg", "png", "webp"}) {
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString canonicalFolderOf(const QString& folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

} // namespace

QStringList collectPickedPaths(const std::optional<LocalObjectEntity>& folder)
{
    QStringList paths;
    if (folder && folder->children())
        appendFiles(*folder->children(), paths);
    return paths;
}

PickedFiles pickedFilesOf(const PhotoSelectionState& state)
{
    const auto* data = std::get_if<PhotoSelectionData>(&state);
    if (!data)
        return {};
    return {collectPickedPaths(data->cpData), data->project.id()};
}

QString baseNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

FilteredPaths filterDistributionPaths(const QStringList& paths, const QString& projectFolder)
{
    const QString folder = canonicalFolderOf(projectFolder);
    FilteredPaths result;
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString& path : paths) {
        if (!hasHandOverExtension(path) || seen.contains(path))
            continue;
        seen.insert(path);
        const QFileInfo info(path);
        if (!info.exists() || info.isDir())
            continue;
        if (!core::LocalStorageService::isInsideFolder(folder, path)) {
            result.outside << path;
            continue;
        }
        result.kept << path;
    }
    return result;
}

FilteredPaths dropPathsOutsideProject(const QStringList& paths, const QString& projectFolder)
{
    const QString folder = canonicalFolderOf(projectFolder);
    FilteredPaths result;
    for (const QString& path : paths) {
        if (QFileInfo::exists(path) && !core::LocalStorageService::isInsideFolder(folder, path))
            result.outside << path;
        else
            result.kept << path;
    }
    return result;
}

} // namespace kv::photo_selection::handover
