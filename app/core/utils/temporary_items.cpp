/*
 * Keeps the paths an owner has taken over and removes them through removePath() on discard(),
 * discardAll() or destruction. Each live owner is also listed in one process-wide set, so that
 * discardEverywhere(), hooked to the application object's end by the first owner made, can empty
 * those still alive.
 */
#include "core/utils/temporary_items.h"

#include "core/logging/log_categories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <utility>

namespace kv::core {
namespace {

QSet<TemporaryItems*>& liveOwners()
{
    static QSet<TemporaryItems*> owners;
    return owners;
}

void removePath(const QString& path)
{
    const QFileInfo info(path);
    // A link goes itself; what it points at is not ours.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively()
                                                           : QFile::remove(path) || !info.exists();
    if (!removed)
        qCWarning(lcFiles).noquote() << "⚠️ Could not remove the temporary" << path;
}

} // namespace

TemporaryItems::TemporaryItems()
{
    static const bool hooked = [] {
        qAddPostRoutine(&TemporaryItems::discardEverywhere);
        return true;
    }();
    Q_UNUSED(hooked);
    liveOwners().insert(this);
}

TemporaryItems::~TemporaryItems()
{
    liveOwners().remove(this);
    discardAll();
}

void TemporaryItems::add(const QString& path)
{
    // A path given twice is kept once, so one discard() lets go of it fully.
    if (!path.isEmpty() && !m_paths.contains(path))
        m_paths.append(path);
}

QString TemporaryItems::addNewFolder(const QString& parent, TemporaryFolderKind kind)
{
    const QString made = makeTemporaryFolder(parent, kind);
    add(made);
    return made;
}

void TemporaryItems::discard(const QString& path)
{
    if (m_paths.removeOne(path))
        removePath(path);
}

void TemporaryItems::discardAll()
{
    // Emptied before the removals, so a later call, such as the destructor's after
    // discardEverywhere(), finds nothing left to remove.
    const QStringList paths = std::exchange(m_paths, {});
    for (const QString& path : paths)
        removePath(path);
}

void TemporaryItems::discardEverywhere()
{
    for (TemporaryItems* owner : liveOwners())
        owner->discardAll();
}

} // namespace kv::core
