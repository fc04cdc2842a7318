// One run of adding image pages to an album: the files go up in batches (all of a batch at
// once, the next batch when the whole batch has ended), each as an image, a thumbnail and an
// `addPage` to the application's album container. A file counts as added only once the
// container has stored its page; a refused page's image and thumbnail are deleted again.
//
// The run owns itself and ends with `finished`. Its `owner` (the album page) only watches:
// when the owner goes, no new batch starts, the files already under way still become pages, and
// nothing is reported.
#pragma once

#include "core/utils/temporary_items.h"
#include "features/digital_album/domain/entities/digital_album_entity.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::digital_album {

class AddPagesRun : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        int succeeded = 0;
        int failed = 0;
        // "Upload process failed: ..." when the run itself broke off.
        std::optional<QString> error;
    };

    static constexpr int kDefaultBatchSize = 3;
    static constexpr int kMaxBatchSize = 8;
    // The setting held to 1 to 8; 3 without one.
    static int batchSizeFrom(std::optional<int> setting);

    // Starts the run at once. `batchSize` none: the performance setting "maxConcurrentUploads".
    static AddPagesRun* start(std::shared_ptr<DigitalAlbumBloc> bloc, const DigitalAlbumEntity& album,
                              const QString& projectId, const QStringList& files, QObject* owner,
                              std::optional<int> batchSize = std::nullopt);

    // Kept until the run has ended (the picker's compressed copies among its files).
    void holdUntilEnd(std::shared_ptr<core::TemporaryItems> items) { m_held = std::move(items); }

Q_SIGNALS:
    // Finished files over all files, in percent; it never goes back.
    void progressed(int percent);
    void finished(const kv::digital_album::AddPagesRun::Outcome& outcome);

private:
    AddPagesRun(std::shared_ptr<DigitalAlbumBloc> bloc, DigitalAlbumEntity album, QString projectId, QStringList files,
                QObject* owner);
    QCoro::Task<void> run(std::optional<int> batchSize);
    QCoro::Task<bool> addOne(QString file, int64_t order);
    void fileEnded();

    std::shared_ptr<DigitalAlbumBloc> m_bloc;
    DigitalAlbumEntity m_album;
    QString m_projectId;
    QStringList m_files;
    QPointer<QObject> m_owner;
    int m_ended = 0;
    std::shared_ptr<core::TemporaryItems> m_held;
};

} // namespace kv::digital_album
