// Reads the project's photo-selection document, creating it on the first open.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class GetPhotoSelectionProjectUsecase {
public:
    explicit GetPhotoSelectionProjectUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    QCoro::Task<core::Result<PhotoSelectionProjectModel>> call(QString projectId)
    {
        return m_repository->getPhotoSelectionProject(std::move(projectId));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
