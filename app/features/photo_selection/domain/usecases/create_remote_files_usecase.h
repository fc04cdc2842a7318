// Merges uploaded nodes into the uploaded tree.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class CreateRemoteFilesUsecase {
public:
    explicit CreateRemoteFilesUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    // Not a coroutine itself: it passes on the repository's task, so the result arrives unchanged,
    // and both arguments are moved along rather than copied a second time.
    QCoro::Task<core::Result<bool>> call(QString projectId, RemoteObjectList nodes)
    {
        return m_repository->createRemoteFiles(std::move(projectId), std::move(nodes));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
