// Puts raw files into file storage and answers their download URLs.
#pragma once

#include "features/photo_selection/domain/repositories/photo_selection_repo.h"

#include <memory>

namespace kv::photo_selection {

class UploadRawFileUsecase {
public:
    explicit UploadRawFileUsecase(std::shared_ptr<PhotoSelectionRepo> repository)
        : m_repository(std::move(repository))
    {
    }

    QCoro::Task<core::Result<QStringList>> call(QString projectId, QList<RawUploadFile> files)
    {
        return m_repository->uploadRawFiles(std::move(projectId), std::move(files));
    }

private:
    std::shared_ptr<PhotoSelectionRepo> m_repository;
};

} // namespace kv::photo_selection
