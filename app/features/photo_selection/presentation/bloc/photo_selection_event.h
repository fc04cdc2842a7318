// What the photo-selection page, its panels, tiles and dialogs and the import helpers ask of
// the photo-selection container.
#pragma once

#include "core/bloc/union.h"
#include "features/photo_selection/data/models/local_object_model.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace kv::photo_selection {

// Loads a project's document and opens the two roots.
struct Started {
    static constexpr const char* caseName = "started";
    QString projectId;
    bool operator==(const Started&) const = default;
    void describe(core::TextForm& f) const { f.field("projectId", projectId); }
};

struct SetIsDropZoneEntered {
    static constexpr const char* caseName = "setIsDropZoneEntered";
    bool isDropzoneEntered = false;
    bool operator==(const SetIsDropZoneEntered&) const = default;
    void describe(core::TextForm& f) const { f.field("isDropzoneEntered", isDropzoneEntered); }
};

// Copies the items into the open raw folder and records them.
struct AddObjectsToRaw {
    static constexpr const char* caseName = "addObjectsToRaw";
    LocalObjectList files;
    // Names of the entries the builders left out because they could not be read; the import's
    // message names them.
    QStringList unreadable = {};
    bool operator==(const AddObjectsToRaw&) const = default;
    void describe(core::TextForm& f) const
    {
        f.field("files", files);
        f.field("unreadable", unreadable);
    }
};

// Removes the children of the open raw folder with these ids, references and local copies.
struct RemoveFilesFromRaw {
    static constexpr const char* caseName = "removeFilesFromRaw";
    QStringList fileIds;
    bool operator==(const RemoveFilesFromRaw&) const = default;
    void describe(core::TextForm& f) const { f.field("fileIds", fileIds); }
};

// Replaces the selection.
struct SelectRawFiles {
    static constexpr const char* caseName = "selectRawFiles";
    QStringList fileIds;
    bool operator==(const SelectRawFiles&) const = default;
    void describe(core::TextForm& f) const { f.field("fileIds", fileIds); }
};

struct OpenRawFolder {
    static constexpr const char* caseName = "openRawFolder";
    QString folderId;
    bool operator==(const OpenRawFolder&) const = default;
    void describe(core::TextForm& f) const { f.field("folderId", folderId); }
};

struct OpenCpFolder {
    static constexpr const char* caseName = "openCpFolder";
    QString folderId;
    bool operator==(const OpenCpFolder&) const = default;
    void describe(core::TextForm& f) const { f.field("folderId", folderId); }
};

struct BackToParentRawFolder {
    static constexpr const char* caseName = "backToParentRawFolder";
    bool operator==(const BackToParentRawFolder&) const = default;
};

struct BackToParentCpFolder {
    static constexpr const char* caseName = "backToParentCpFolder";
    bool operator==(const BackToParentCpFolder&) const = default;
};

// Appends to the selection (Shift-click); duplicates stay.
struct AddToSelectedRawFiles {
    static constexpr const char* caseName = "addToSelectedRawFiles";
    QStringList fileIds;
    bool operator==(const AddToSelectedRawFiles&) const = default;
    void describe(core::TextForm& f) const { f.field("fileIds", fileIds); }
};

struct SyncAllFiles {
    static constexpr const char* caseName = "syncAllFiles";
    bool operator==(const SyncAllFiles&) const = default;
};

struct SyncSelectedFiles {
    static constexpr const char* caseName = "syncSelectedFiles";
    QStringList fileIds;
    bool operator==(const SyncSelectedFiles&) const = default;
    void describe(core::TextForm& f) const { f.field("fileIds", fileIds); }
};

struct UnSyncSelectedFiles {
    static constexpr const char* caseName = "unSyncSelectedFiles";
    QStringList fileIds;
    bool operator==(const UnSyncSelectedFiles&) const = default;
    void describe(core::TextForm& f) const { f.field("fileIds", fileIds); }
};

struct UnSyncAllFiles {
    static constexpr const char* caseName = "unSyncAllFiles";
    bool operator==(const UnSyncAllFiles&) const = default;
};

// Changes the export folder of the open project, in memory only.
struct SetExportPath {
    static constexpr const char* caseName = "setExportPath";
    QString path;
    bool operator==(const SetExportPath&) const = default;
    void describe(core::TextForm& f) const { f.field("path", path); }
};

// Copies the client's picks into the export folder.
struct ExportPickedFiles {
    static constexpr const char* caseName = "export";
    bool operator==(const ExportPickedFiles&) const = default;
};

// Clears the export result so the dialog can start over.
struct ExportAgain {
    static constexpr const char* caseName = "exportAgain";
    bool operator==(const ExportAgain&) const = default;
};

using PhotoSelectionEvent = std::variant<Started, SetIsDropZoneEntered, AddObjectsToRaw, RemoveFilesFromRaw,
    SelectRawFiles, OpenRawFolder, OpenCpFolder, BackToParentRawFolder, BackToParentCpFolder, AddToSelectedRawFiles,
    SyncAllFiles, SyncSelectedFiles, UnSyncSelectedFiles, UnSyncAllFiles, SetExportPath, ExportPickedFiles,
    ExportAgain>;

} // namespace kv::photo_selection

template <>
inline constexpr const char* kv::core::unionName<kv::photo_selection::PhotoSelectionEvent> = "PhotoSelectionEvent";
