// Removes uploaded nodes from the tree and their objects from file storage.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class DeleteRemoteFilesUsecase {
public:
    explicit DeleteRemoteFilesUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    QCoro::Task<core::Result<bool>> call(QString projectId, RemoteObjectList nodes)
    {
        return m_repository->deleteRemoteFiles(std::move(projectId), std::move(nodes));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
