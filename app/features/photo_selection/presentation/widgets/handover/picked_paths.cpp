/*
 * Turns the picked folder tree into a list of local paths and sorts out which of them a hand-over
 * may take. Collecting works on the state in memory, while the two filters query the disk. Both
 * filters use ProjectFolderCheck, which compares real locations after links are resolved. The
 * distribution filter also tests name, size and repeats; the album filter rejects nothing but
 * existing paths outside the project.
 */
#include "features/photo_selection/presentation/widgets/handover/picked_paths.h"

#include "core/logging/log_categories.h"
#include "core/utils/user_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace kv::photo_selection::handover {
namespace {

// Recurses into subfolders at their place in the list, which keeps the order depth first. Folders
// add no path of their own.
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
    // Goes by the text after the last dot: "a.b.JPG" yields "JPG" and passes, while "a.jpg/readme"
    // yields "jpg/readme" and fails.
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

// Whether files lie inside one folder once links are resolved. Picked files sit in few folders,
// so each folder's real place is looked up once; a file that is itself a link is resolved whole.
class ProjectFolderCheck {
public:
    explicit ProjectFolderCheck(const QString& folder)
    {
        // canonicalFilePath() is empty for a folder that does not exist, and contains() then
        // refuses every file.
        if (!folder.isEmpty())
            m_folder = QFileInfo(folder).canonicalFilePath();
        // The closing slash makes the prefix test stop at a folder boundary; without it "/p/12"
        // would also match "/p/123/x.jpg".
        if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
            m_folder += QLatin1Char('/');
    }

    bool contains(const QFileInfo& file)
    {
        if (m_folder.isEmpty())
            return false;
        QString real;
        // For a link the place of its target counts, not the folder that the link sits in.
        if (file.isSymLink()) {
            real = file.canonicalFilePath();
        } else {
            const QString parent = file.absolutePath();
            // An empty result is cached too, so a missing parent folder is looked up once per
            // batch.
            auto known = m_realFolders.constFind(parent);
            if (known == m_realFolders.cend())
                known = m_realFolders.insert(parent, QFileInfo(parent).canonicalFilePath());
            // If "/a/link" leads to "/p/12", the file "/a/link/x.jpg" becomes "/p/12/x.jpg"
            // without being resolved itself.
            if (!known->isEmpty())
                real = *known + QLatin1Char('/') + file.fileName();
        }
        return !real.isEmpty() && real.startsWith(m_folder);
    }

private:
    QString m_folder;
    QHash<QString, QString> m_realFolders;
};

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

FilteredPaths filterDistributionPaths(const QStringList& paths, const QString& projectFolder)
{
    // One checker serves the whole batch, so its folder cache is shared by the paths and dropped
    // at the end.
    ProjectFolderCheck folder(projectFolder);
    FilteredPaths result;
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString& path : paths) {
        // The name and repeat tests need no disk access, so they come first.
        if (!hasHandOverExtension(path) || seen.contains(path))
            continue;
        // Recorded before the disk checks, so a repeated path that was refused is neither checked
        // nor logged again.
        seen.insert(path);
        if (const auto refusal = core::checkUserFile(path, core::kMaxPictureFileBytes)) {
            // A missing file is skipped silently and other refusals are logged; neither kind is
            // reported in outside.
            if (refusal->kind != core::UserFileRefusal::Kind::missing)
                qCWarning(lcHandover).noquote() << "⚠️ Not handed over:" << refusal->message;
            continue;
        }
        const QFileInfo info(path);
        if (!folder.contains(info)) {
            result.outside << path;
            continue;
        }
        result.kept << path;
    }
    return result;
}

FilteredPaths dropPathsOutsideProject(const QStringList& paths, const QString& projectFolder)
{
    ProjectFolderCheck folder(projectFolder);
    FilteredPaths result;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows links, so a broken link counts as missing and is kept. Repeated paths
        // are kept as well.
        if (info.exists() && !folder.contains(info))
            result.outside << path;
        else
            result.kept << path;
    }
    return result;
}

} // namespace kv::photo_selection::handover
