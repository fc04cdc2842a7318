// A project's photo-selection document: its raw tree, its uploaded tree with the client's
// picks, the export folder and the client's access PIN.
#pragma once

#include "features/photo_selection/data/models/local_object_model.h"
#include "features/photo_selection/data/models/remote_object_model.h"

#include <QString>

namespace kv::photo_selection {

class PhotoSelectionProjectEnity {
public:
    PhotoSelectionProjectEnity() = default;
    PhotoSelectionProjectEnity(QString id, QString name, LocalObjectList rawFiles, RemoteObjectList remoteFiles,
        QString exportFolderPath, QString pin);

    // The project's id, which is also the document's.
    const QString& id() const { return m_id; }
    // The project's name when the document was made.
    const QString& name() const { return m_name; }
    // The top levels of the two trees; the container changes them in place.
    const LocalObjectList& rawFiles() const { return m_rawFiles; }
    LocalObjectList& rawFiles() { return m_rawFiles; }
    const RemoteObjectList& remoteFiles() const { return m_remoteFiles; }
    RemoteObjectList& remoteFiles() { return m_remoteFiles; }
    // Empty when none is known.
    const QString& exportFolderPath() const { return m_exportFolderPath; }
    // Six digits; a secret, never in text forms.
    const QString& pin() const { return m_pin; }

    // The PIN is shown as "***".
    QString toString() const { return describe(QStringLiteral("PhotoSelectionProjectEnity")); }

    bool operator==(const PhotoSelectionProjectEnity& other) const;

protected:
    QString describe(const QString& className) const;

private:
    QString m_id;
    QString m_name;
    LocalObjectList m_rawFiles;
    RemoteObjectList m_remoteFiles;
    QString m_exportFolderPath;
    QString m_pin;
};

size_t qHash(const PhotoSelectionProjectEnity& project, size_t seed = 0);

} // namespace kv::photo_selection
