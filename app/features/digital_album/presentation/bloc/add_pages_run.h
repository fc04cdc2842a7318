// One run of adding image pages to an album: the files go up in batches (all of a batch at
// once, the next batch when the whole batch has ended), each as an image, a thumbnail and an
// `addPage` to the application's album container. A file counts as added only once the
// container has stored its page; a refused page's image and thumbnail are deleted again. Its
// progress is the files ended of all files; it never goes back.
//
// The run owns itself and ends with `finished`. Its `owner` (the album page) only watches:
// when the owner goes, no new batch starts (the first one goes all the same: it was handed over
// with the start), the files already under way still become pages, and nothing is reported.
#pragma once

#include "core/utils/self_owned_run.h"
#include "core/utils/temporary_items.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::digital_album {

class AddPagesRun : public core::ReportingRun<AddPagesRun> {
    Q_OBJECT
public:
    static constexpr int kDefaultBatchSize = 3;
    static constexpr int kMaxBatchSize = 8;
    // The setting held to 1 to 8; 3 without one.
    static int batchSizeFrom(std::optional<int> setting);

    struct Request {
        std::shared_ptr<DigitalAlbumBloc> bloc;
        DigitalAlbumEntity album;
        QString projectId;
        QStringList files;
        // None: the performance setting "maxConcurrentUploads".
        std::optional<int> batchSize;
        // Kept until the run has ended (the picker's compressed copies among its files).
        std::shared_ptr<core::TemporaryItems> held;
    };

    struct Outcome {
        enum class Kind {
            // Every file was tried; `succeeded` and `failed` say how it went.
            Ended,
            // The run itself broke off.
            Broken,
        };
        Kind kind = Kind::Ended;
        int succeeded = 0;
        int failed = 0;
        // "Upload process failed: ...", for Broken.
        QString error;
    };

Q_SIGNALS:
    void finished(const kv::digital_album::AddPagesRun::Outcome& outcome);

private:
    friend class core::ReportingRun<AddPagesRun>;

    AddPagesRun(Request request, QObject* owner);
    static Outcome outcomeOfError(const std::exception_ptr& error);
    // None once the owner has gone.
    QCoro::Task<std::optional<Outcome>> handOver();
    QCoro::Task<int> batchSize() const;
    QCoro::Task<bool> addOne(QString file, int64_t order);
    void fileEnded();

    Request m_request;
    int m_ended = 0;
};

} // namespace kv::digital_album
