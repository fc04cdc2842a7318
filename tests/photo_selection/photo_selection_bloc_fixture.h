// The photo-selection container over the real repository and store, behind a repository that
// can hold answers back or fail on request; a clock of the test's own for the lookup cache; a
// toast overlay; and a record of every published state.
#pragma once

#include "core/services/local_storage_service.h"
#include "core/widgets/toast.h"
#include "features/photo_selection/data/repositories/photo_selection_repo_impl.h"
#include "features/photo_selection/presentation/bloc/photo_selection_bloc.h"
#include "photo_selection_fixture.h"
#include "test_gate.h"
#include "test_wait.h"

#include <QHash>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kv::test {

namespace ps = photo_selection;

class GatedPhotoSelectionRepo : public ps::PhotoSelectionRepo {
public:
    explicit GatedPhotoSelectionRepo(std::shared_ptr<ps::PhotoSelectionRepo> inner) : m_inner(std::move(inner)) {}

    // A read of this project waits until its gate opens.
    QHash<QString, Gate*> readGates;
    // Recording imported nodes waits until this gate opens.
    Gate* recordGate = nullptr;
    // Recording imported nodes answers this failure instead.
    core::FailurePtr recordFailure;
    // Removing references answers this failure instead.
    core::FailurePtr removeFailure;
    // Told of each reference removal before the document changes.
    std::function<void(const ps::LocalObjectList&)> onRemoveReferences;
    // Told of each deletion of uploaded files; a failure it answers is answered instead.
    std::function<core::FailurePtr(const ps::RemoteObjectList&)> onDeleteRemote;
    // Told of each upload (it may throw); a failure it answers is answered instead.
    std::function<core::FailurePtr(const QList<ps::RawUploadFile>&)> onUpload;
    // Uploads wait until this gate opens.
    Gate* uploadGate = nullptr;
    // Told of each write of synced nodes; a failure it answers is answered instead.
    std::function<core::FailurePtr(const ps::RemoteObjectList&)> onCreateRemote;

    QCoro::Task<core::Result<ps::PhotoSelectionProjectModel>> getPhotoSelectionProject(QString projectId) override
    {
        if (Gate* gate = readGates.value(projectId))
            co_await gate->wait();
        co_return co_await m_inner->getPhotoSelectionProject(projectId);
    }
    QCoro::Task<core::Result<bool>> createRawFileReferences(
        QString projectId, ps::LocalObjectList items, QString parentFolderId) override
    {
        if (recordGate)
            co_await recordGate->wait();
        if (recordFailure)
            co_return core::FailurePtr(recordFailure); // a copy: the promise may move from what it is given
        co_return co_await m_inner->createRawFileReferences(projectId, items, parentFolderId);
    }
    QCoro::Task<core::Result<bool>> deleteRawFileReferences(QString projectId, ps::LocalObjectList items) override
    {
        if (onRemoveReferences)
            onRemoveReferences(items);
        if (removeFailure)
            co_return core::FailurePtr(removeFailure);
        co_return co_await m_inner->deleteRawFileReferences(projectId, items);
    }
    QCoro::Task<core::Result<QStringList>> uploadRawFiles(QString projectId, QList<ps::RawUploadFile> files) override
    {
        if (uploadGate)
            co_await uploadGate->wait();
        if (onUpload) {
            if (core::FailurePtr failure = onUpload(files))
                co_return failure;
        }
        co_return co_await m_inner->uploadRawFiles(projectId, files);
    }
    QCoro::Task<core::Result<bool>> createRemoteFiles(QString projectId, ps::RemoteObjectList nodes) override
    {
        if (onCreateRemote) {
            if (core::FailurePtr failure = onCreateRemote(nodes))
                co_return failure;
        }
        co_return co_await m_inner->createRemoteFiles(projectId, nodes);
    }
    QCoro::Task<core::Result<bool>> deleteRemoteFiles(QString projectId, ps::RemoteObjectList nodes) override
    {
        if (onDeleteRemote) {
            if (core::FailurePtr failure = onDeleteRemote(nodes))
                co_return failure;
        }
        co_return co_await m_inner->deleteRemoteFiles(projectId, nodes);
    }

private:
    std::shared_ptr<ps::PhotoSelectionRepo> m_inner;
};

class PhotoSelectionBlocTest : public PhotoSelectionTest {
protected:
    using State = ps::PhotoSelectionState;
    using Data = ps::PhotoSelectionData;

    void SetUp() override
    {
        repository = std::make_shared<GatedPhotoSelectionRepo>(std::make_shared<ps::PhotoSelectionRepoImpl>(
            std::make_shared<ps::PhotoSelectionRemoteDatasource>()));
        bloc = std::make_shared<ps::PhotoSelectionBloc>(std::make_shared<ps::CreateRawFileReferencesUsecase>(repository),
            std::make_shared<ps::DeleteRawFileReferencesUsecase>(repository),
            std::make_shared<ps::GetPhotoSelectionProjectUsecase>(repository),
            std::make_shared<ps::UploadRawFileUsecase>(repository),
            std::make_shared<ps::CreateRemoteFilesUsecase>(repository),
            std::make_shared<ps::DeleteRemoteFilesUsecase>(repository), [this] { return now; }, blocSleep);
        bloc->listen([this](const State& s) { seen.push_back(s); });
        core::ToastOverlay::setCurrent(&toasts);
    }
    void TearDown() override
    {
        core::ToastOverlay::setCurrent(nullptr);
        bloc->close();
    }

    // The data states published from `from` on.
    std::vector<Data> dataStates(size_t from = 0) const
    {
        std::vector<Data> states;
        for (size_t i = from; i < seen.size(); ++i) {
            if (const auto* data = std::get_if<Data>(&seen[i]))
                states.push_back(*data);
        }
        return states;
    }
    // The progress values published from `from` on, in order.
    std::vector<double> progressSteps(size_t from) const
    {
        std::vector<double> steps;
        for (const Data& data : dataStates(from)) {
            if (data.progress)
                steps.push_back(*data.progress);
        }
        return steps;
    }
    const Data* lastData() const { return seen.empty() ? nullptr : std::get_if<Data>(&seen.back()); }
    QStringList caseNames(size_t from = 0) const
    {
        QStringList names;
        for (size_t i = from; i < seen.size(); ++i)
            names << core::toText(seen[i]).section(QLatin1Char('('), 0, 0).section(QLatin1Char('.'), 1);
        return names;
    }

    // Sends the event and waits until the operation it starts has ended: a published state
    // after it with no busy flag (or a failure).
    void run(ps::PhotoSelectionEvent event)
    {
        const size_t before = seen.size();
        bloc->add(std::move(event));
        EXPECT_TRUE(waitFor([&] {
            if (seen.size() <= before)
                return false;
            if (std::holds_alternative<ps::PhotoSelectionFailed>(seen.back()))
                return true;
            const Data* data = lastData();
            return data && !data->isLoading;
        }));
    }
    // Sends an event that publishes nothing or at once, and lets it run.
    void send(ps::PhotoSelectionEvent event)
    {
        bloc->add(std::move(event));
        EXPECT_TRUE(settle());
    }

    // Writes the project's document and opens it.
    void open(const QString& projectId, const LocalObjectList& raw = {}, const RemoteObjectList& remote = {})
    {
        writeDocument(projectId,
            cloud::Fields{{QStringLiteral("id"), projectId}, {QStringLiteral("name"), QStringLiteral("Project")},
                {QStringLiteral("pin"), QStringLiteral("123456")}, {QStringLiteral("rawFiles"), mapsOf(raw)},
                {QStringLiteral("remoteFiles"), mapsOf(remote)}});
        const size_t before = seen.size();
        bloc->add(ps::Started{projectId});
        ASSERT_TRUE(waitFor([&] {
            const Data* data = seen.size() > before ? lastData() : nullptr;
            return data && data->project.id() == projectId;
        }));
    }

    static QString projectFolder(const QString& projectId)
    {
        return await(core::LocalStorageService::getLocalStorageRootPath(projectId)).value_or(QString());
    }
    // A file inside the project's folder, made now.
    static QString projectFile(const QString& projectId, const QString& relativePath, const QByteArray& bytes = "data")
    {
        return writeAt(projectFolder(projectId) + relativePath, bytes);
    }
    // A folder of the user's own under the private home.
    static QString userFolder(const QString& name)
    {
        const QString path = QDir::home().filePath(QStringLiteral("user/") + name);
        QDir().mkpath(path);
        return path;
    }
    static QString userFile(const QString& folder, const QString& relativePath, const QByteArray& bytes = "image")
    {
        return writeAt(folder + QLatin1Char('/') + relativePath, bytes);
    }
    static QStringList idsOf(const LocalObjectList& nodes)
    {
        QStringList ids;
        for (const auto& node : nodes)
            ids << node.id();
        return ids;
    }
    static LocalObjectList childrenOf(const std::optional<LocalObjectEntity>& folder)
    {
        return folder && folder->children() ? *folder->children() : LocalObjectList();
    }

    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    // The container's time limits and waits; empty: real timers. Set before SetUp.
    core::Sleep blocSleep;
    std::shared_ptr<GatedPhotoSelectionRepo> repository;
    std::shared_ptr<ps::PhotoSelectionBloc> bloc;
    std::vector<State> seen;
    QWidget toastHost;
    core::ToastOverlay toasts{&toastHost};
};

} // namespace kv::test
