// Adds imported nodes to the raw tree under the folder with the given id.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class CreateRawFileReferencesUsecase {
public:
    explicit CreateRawFileReferencesUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    QCoro::Task<core::Result<bool>> call(QString projectId, LocalObjectList items, QString parentFolderId)
    {
        return m_repository->createRawFileReferences(std::move(projectId), std::move(items), std::move(parentFolderId));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
