// One hand-over of picked files to an album: the files whose cleaned names the album does not
// hold yet go in batches; each is reduced when large, uploaded into the album's folder and added
// as a page through the given container. A file counts as added once its page is stored.
//
// The run owns itself and ends with `finished`. Its `owner` (the panel the picks come from) only
// watches: once it is gone no new batch starts, the files already under way still become pages,
// and nothing is reported.
#pragma once

#include "core/utils/self_owned_run.h"
#include "core/utils/timeout.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::digital_album {

class DigitalAlbumBloc;

class AlbumHandOverRun : public core::ReportingRun<AlbumHandOverRun> {
    Q_OBJECT
public:
    static constexpr int kBatchPauseMs = 100;
    static constexpr int kReadLimitSeconds = 60;
    static constexpr int kAlbumPageLimit = 50;

    struct Request {
        // The container that adds the pages (the album dialog's own).
        std::shared_ptr<DigitalAlbumBloc> bloc;
        // As the dialog listed it: its page count numbers the new pages.
        DigitalAlbumEntity album;
        QString projectId;
        // The picked files, in order.
        QStringList paths;
        // Pauses and time limits; real timers when empty.
        core::Sleep sleep;
    };

    struct Outcome {
        enum class Kind {
            // No file to hand over, or every cleaned name is a page already.
            NothingPending,
            // The batches ran; `succeeded` and `failed` say how they went.
            Ended,
            // The run itself broke off.
            Broken,
        };
        Kind kind = Kind::Broken;
        // The picked files given.
        int picked = 0;
        int succeeded = 0;
        // Over-limit files included.
        int failed = 0;
        // Files not sent because the album would pass its page limit.
        int overLimit = 0;
        // The error's text form, for Broken.
        QString error;
    };

Q_SIGNALS:
    // Files are pending: the run's first progress, before any file is worked on.
    void started(const kv::core::RunProgress& progress);
    void finished(const kv::digital_album::AlbumHandOverRun::Outcome& outcome);

private:
    friend class core::ReportingRun<AlbumHandOverRun>;

    AlbumHandOverRun(Request request, QObject* owner);
    // None once the owner has gone.
    QCoro::Task<std::optional<Outcome>> handOver();

    Request m_request;
};

} // namespace kv::digital_album
