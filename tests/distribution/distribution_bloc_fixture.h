// A distribution container over the real store, a face service on 127.0.0.1 and waits on a
// virtual clock, with every state it publishes recorded.
#pragma once

#include "distribution_fixture.h"
#include "face_service_fixture.h"
#include "features/distribution/data/repositories/distribution_repository_impl.h"
#include "features/distribution/presentation/bloc/distribution_bloc.h"
#include "test_wait.h"

#include <QDirIterator>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace kv::test {

using DistributionLoadedState = distribution::distribution_state::DistributionLoaded;
using DistributionFailedState = distribution::distribution_state::DistributionError;

class DistributionBlocTest : public DistributionTest {
protected:
    void SetUp() override
    {
        DistributionTest::SetUp();
        ASSERT_TRUE(face.listening());
        ASSERT_TRUE(runFolder.isValid());
        // Real timers for the store's time limits: nothing here should reach them.
        repository = std::make_shared<distribution::DistributionRepositoryImpl>(
            std::make_shared<distribution::DistributionRemoteDatasource>(
                cloud::Firestore::instance(), cloud::Storage::instanceFor(cloud::CloudApp::options().storageBucket)));
        bloc = makeBloc();
    }
    void TearDown() override
    {
        for (const auto& made : blocs)
            made->close();
        // Time limits of requests that ended still wait: end them, so that nothing is left parked.
        limits.drain();
        DistributionTest::TearDown();
    }

    std::shared_ptr<distribution::DistributionBloc> makeBloc()
    {
        distribution::DistributionBloc::Options options;
        options.processing.faceService = distribution::FaceRecognitionApiService(face.endpoint());
        options.processing.sleep = shortWaits();
        options.processing.temporaryFolder = runFolder.path();
        options.sleep = shortWaits();
        auto made = std::make_shared<distribution::DistributionBloc>(repository, std::move(options));
        auto* raw = made.get();
        made->listen([this, raw](const distribution::DistributionState& s) { states[raw].push_back(s); });
        blocs.push_back(made);
        return made;
    }

    // Pauses and retry waits run on the virtual clock, which the test moves; time limits (10 s
    // and more) on a clock of their own that moves only once the test is over, so moving the
    // first never cuts a request short.
    core::Sleep shortWaits()
    {
        return [this](std::chrono::milliseconds wait) {
            return wait >= std::chrono::seconds(10) ? limits.sleep()(wait) : clock.sleep()(wait);
        };
    }

    // Runs the event loop, moving the virtual clock, until `condition` holds.
    bool run(const std::function<bool()>& condition)
    {
        return waitFor([&] {
            clock.advance();
            return condition();
        });
    }

    std::vector<distribution::DistributionState>& statesOf(const std::shared_ptr<distribution::DistributionBloc>& b)
    {
        return states[b.get()];
    }
    const DistributionLoadedState* loaded(const std::shared_ptr<distribution::DistributionBloc>& b)
    {
        return core::as<DistributionLoadedState>(b->state());
    }
    // The last state the container's listeners were given, which follows its own state a little.
    const DistributionLoadedState* lastDelivered(const std::shared_ptr<distribution::DistributionBloc>& b)
    {
        return statesOf(b).empty() ? nullptr : core::as<DistributionLoadedState>(statesOf(b).back());
    }
    bool loadFor(const std::shared_ptr<distribution::DistributionBloc>& b, const QString& projectId)
    {
        b->add(distribution::distribution_event::LoadDistribution{projectId});
        return run([&] { return loaded(b) && loaded(b)->distribution.projectId == projectId && !statesOf(b).empty()
                                && core::is<DistributionLoadedState>(statesOf(b).back()); });
    }

    // A stored distribution whose photos have these ids.
    distribution::DistributionModel storedWithPhotos(const QStringList& ids)
    {
        distribution::DistributionModel d = newDistribution(uniqueProjectId("photos"));
        QList<distribution::DistributionPhoto> photos;
        for (const QString& id : ids) {
            distribution::DistributionPhoto photo;
            photo.id = id;
            photo.name = id + QStringLiteral(".jpg");
            photo.size = 2048;
            photo.mimeType = QStringLiteral("image/jpeg");
            photo.uploadedAt = core::DateTime::now();
            photos << photo;
        }
        d.photos = distribution::makePhotos(photos);
        await(distributionDocument(d.id).set(d.toMap()));
        return d;
    }

    // The JPEG copies still in the runs' folders.
    int leftCopies() const
    {
        int count = 0;
        QDirIterator it(runFolder.path(), {QStringLiteral("compressed_*")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        return count;
    }

    VirtualClock limits; // outlives the containers, whose waits it holds
    FaceServiceStandIn face;
    QTemporaryDir runFolder;
    std::shared_ptr<distribution::DistributionRepository> repository;
    std::shared_ptr<distribution::DistributionBloc> bloc;
    std::vector<std::shared_ptr<distribution::DistributionBloc>> blocs;
    std::map<const distribution::DistributionBloc*, std::vector<distribution::DistributionState>> states;
};

} // namespace kv::test
