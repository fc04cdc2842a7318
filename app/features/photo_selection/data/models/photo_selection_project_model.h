// The photo-selection document with its map forms. No writer stores the whole map: each writes
// only its own field.
#pragma once

#include "features/photo_selection/domain/entities/photo_selection_project_enity.h"

#include <string>

namespace kv::photo_selection {

class PhotoSelectionProjectModel : public PhotoSelectionProjectEnity {
public:
    using PhotoSelectionProjectEnity::PhotoSelectionProjectEnity;
    PhotoSelectionProjectModel() = default;
    explicit PhotoSelectionProjectModel(const PhotoSelectionProjectEnity& entity)
        : PhotoSelectionProjectEnity(entity)
    {
    }

    // "id", "name", "rawFiles", "remoteFiles", "exportFolderPath", "pin".
    ValueMap toMap() const;
    std::string toJson() const;
    // The four texts may be absent or null (read as empty), the two lists too (read as empty);
    // anything else of the wrong kind, at any depth, throws std::invalid_argument.
    static PhotoSelectionProjectModel fromMap(const ValueMap& map);
    // The same document with another export folder.
    PhotoSelectionProjectModel copyWith(QString exportFolderPath) const;

    // The PIN is shown as "***".
    QString toString() const { return describe(QStringLiteral("PhotoSelectionProjectModel")); }
};

} // namespace kv::photo_selection
