/*
 * Builds the map of a photo-selection document from its six fields and rebuilds the document from
 * such a map. The nodes convert themselves, so this level walks only the two top lists and leaves
 * each subtree to its node. Reading is lenient about missing document fields but not about faulty
 * nodes, whose exceptions pass through to the caller.
 */
#include "features/photo_selection/data/models/photo_selection_project_model.h"

#include "core/cloud/value_json.h"
#include "core/models/map_reading.h"

namespace kv::photo_selection {
namespace {

constexpr const char* kRecord = "photo selection";

// A template because the two trees hold unrelated node types; a toMap method is all it asks of
// them.
template <class List> Value mapsOf(const List& nodes)
{
    ValueList maps;
    maps.reserve(size_t(nodes.size()));
    for (const auto& node : nodes)
        maps.emplace_back(node.toMap());
    return Value(std::move(maps));
}

} // namespace

ValueMap PhotoSelectionProjectModel::toMap() const
{
    // The real PIN goes into the map and so into the JSON text, unlike toString, so neither is fit
    // for a log.
    return {
        {Value("id"), Value(id())},
        {Value("name"), Value(name())},
        {Value("rawFiles"), mapsOf(rawFiles())},
        {Value("remoteFiles"), mapsOf(remoteFiles())},
        {Value("exportFolderPath"), Value(exportFolderPath())},
        {Value("pin"), Value(pin())},
    };
}

std::string PhotoSelectionProjectModel::toJson() const
{
    return core::toJsonText(toMap());
}

PhotoSelectionProjectModel PhotoSelectionProjectModel::fromMap(const ValueMap& map)
{
    using namespace core::map_reading;
    // Stays empty when the field is absent or null, so writing the document back gives an empty
    // list where there was none.
    LocalObjectList rawFiles;
    if (const ValueList* stored = optionalMapList(map, kRecord, "rawFiles")) {
        rawFiles.reserve(qsizetype(stored->size()));
        for (const Value& node : *stored)
            rawFiles.append(LocalObjectModel::fromMap(node.toMap()).toEntity());
    }
    RemoteObjectList remoteFiles;
    if (const ValueList* stored = optionalMapList(map, kRecord, "remoteFiles")) {
        remoteFiles.reserve(qsizetype(stored->size()));
        for (const Value& node : *stored)
            remoteFiles.append(RemoteObjectModel::fromMap(node.toMap()).toEntity());
    }
    return PhotoSelectionProjectModel(textOrEmpty(map, kRecord, "id"), textOrEmpty(map, kRecord, "name"),
        std::move(rawFiles), std::move(remoteFiles), textOrEmpty(map, kRecord, "exportFolderPath"),
        textOrEmpty(map, kRecord, "pin"));
}

PhotoSelectionProjectModel PhotoSelectionProjectModel::copyWith(QString exportFolderPath) const
{
    // The lists are shared until one side changes them.
    return PhotoSelectionProjectModel(id(), name(), rawFiles(), remoteFiles(), std::move(exportFolderPath), pin());
}

} // namespace kv::photo_selection
