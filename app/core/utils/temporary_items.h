// Temporary files and folders that one run, dialog or upload made (compressed copies, run
// folders), removed when their owner lets go of them, on every path. A run still under way when
// the program ends never resumes, so whatever any owner still holds then is removed as the
// application object goes. UI thread only.
#pragma once

#include "core/utils/temporary_folders.h"

#include <QString>
#include <QStringList>

namespace kv::core {

class TemporaryItems {
public:
    TemporaryItems();
    ~TemporaryItems();
    TemporaryItems(const TemporaryItems&) = delete;
    TemporaryItems& operator=(const TemporaryItems&) = delete;

    // Takes over a file, or a folder with all it holds.
    void add(const QString& path);
    // Makes a fresh folder of that kind under `parent` (see temporary_folders.h), takes it over
    // and answers its path; throws std::runtime_error with the reason when it cannot be made.
    QString addNewFolder(const QString& parent, TemporaryFolderKind kind);
    bool holds(const QString& path) const { return m_paths.contains(path); }
    // Removes that one now, when it is held here.
    void discard(const QString& path);
    void discardAll();

    // What the end of the program runs: every owner's items go.
    static void discardEverywhere();

private:
    QStringList m_paths;
};

} // namespace kv::core
