// Removes nodes from the raw tree by id.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class DeleteRawFileReferencesUsecase {
public:
    explicit DeleteRawFileReferencesUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    // Takes whole nodes, not bare ids, and moves them on to the repository; the task returned is
    // the repository's own, so its result reaches the caller unchanged.
    QCoro::Task<core::Result<bool>> call(QString projectId, LocalObjectList items)
    {
        return m_repository->deleteRawFileReferences(std::move(projectId), std::move(items));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
