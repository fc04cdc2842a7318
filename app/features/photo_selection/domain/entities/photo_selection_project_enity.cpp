/*
 * Gives the photo-selection document its text form, equality and hash, covering both trees.
 * Equality and hash use the same six fields, so equal documents hash alike under one seed. A new
 * field may be compared without being hashed, but one that is hashed must be compared too.
 */
#include "features/photo_selection/domain/entities/photo_selection_project_enity.h"

#include "core/models/text_form.h"

#include <QHashFunctions>

namespace kv::photo_selection {

PhotoSelectionProjectEnity::PhotoSelectionProjectEnity(QString id, QString name, LocalObjectList rawFiles,
    RemoteObjectList remoteFiles, QString exportFolderPath, QString pin)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_rawFiles(std::move(rawFiles))
    , m_remoteFiles(std::move(remoteFiles))
    , m_exportFolderPath(std::move(exportFolderPath))
    , m_pin(std::move(pin))
{
}

QString PhotoSelectionProjectEnity::describe(const QString& className) const
{
    // The asterisks are fixed format text and m_pin is never passed in, so a subclass that calls
    // this with its own class name cannot print the PIN either.
    return QStringLiteral("%1(id: %2, name: %3, rawFiles: %4, remoteFiles: %5, exportFolderPath: %6, pin: ***)")
        .arg(className, m_id, m_name, core::text_form::list(m_rawFiles), core::text_form::list(m_remoteFiles), m_exportFolderPath);
}

bool PhotoSelectionProjectEnity::operator==(const PhotoSelectionProjectEnity& other) const
{
    return m_id == other.m_id && m_name == other.m_name && m_rawFiles == other.m_rawFiles
        && m_remoteFiles == other.m_remoteFiles && m_exportFolderPath == other.m_exportFolderPath
        && m_pin == other.m_pin;
}

size_t qHash(const PhotoSelectionProjectEnity& project, size_t seed)
{
    seed = qHashMulti(seed, project.id(), project.name(), project.exportFolderPath(), project.pin());
    seed = qHashRange(project.rawFiles().cbegin(), project.rawFiles().cend(), seed);
    return qHashRange(project.remoteFiles().cbegin(), project.remoteFiles().cend(), seed);
}

} // namespace kv::photo_selection
