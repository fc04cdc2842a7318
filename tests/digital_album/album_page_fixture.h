// The album tab offscreen for tests: the real page over the real album container and store, in
// a window whose width the test chooses.
#pragma once

#include "album_fixture.h"
#include "album_ui_support.h"

#include "core/bloc/bloc_provider.h"
#include "features/digital_album/data/repositories/digital_album_repository_impl.h"
#include "features/digital_album/presentation/bloc/digital_album_bloc.h"
#include "features/digital_album/presentation/pages/digital_album_page.h"
#include "test_wait.h"
#include "test_window.h"
#include "virtual_clock.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace kv::test {

// Puts the real page on a bloc whose repository uses the same store the test holds, so a test can
// prepare albums past the page and read results back. SetUp builds only the window; a test calls
// showPage once its data is ready and then waits, because loading is asynchronous. The page's
// delays go through the virtual clock.
class AlbumPageTest : public AlbumTest {
protected:
    using Page = digital_album::DigitalAlbumPage;

    void SetUp() override
    {
        window = windowProviding(bloc);
    }
    void TearDown() override
    {
        // The window owns the page, so waits released by drain find no page left to act on them.
        window.reset();
        clock.drain();
        ASSERT_TRUE(settle());
    }

    Page* showPage(int width = 1200)
    {
        page = new Page(home::ProjectEntity(core::ProjectModel(projectId, QStringLiteral("Smith Wedding"), QString(),
                                                               core::DateTime::now(), core::DateTime::now())),
                        window.get());
        page->setSleep(clock.sleep());
        window->layout()->addWidget(page);
        window->resize(width, 900);
        window->show();
        return page;
    }

    bool waitForAlbums(int count)
    {
        return waitFor([&] { return page->view() == Page::View::Albums && page->albumIdsShown().size() == count; });
    }

    digital_album::DigitalAlbumEntity stored(const QString& albumId)
    {
        const auto album = await(store.getAlbum(albumId));
        // Thrown because gtest's fatal assertions cannot be used in a function that returns a
        // value.
        if (album.isFailure())
            throw std::runtime_error(album.failure()->message().toStdString());
        return album.value();
    }

    digital_album::DigitalAlbumEntity withStatus(const QString& albumId, digital_album::AlbumStatus status)
    {
        // Goes past the bloc, which lets a test make card and store disagree.
        digital_album::DigitalAlbumEntity album = stored(albumId).copyWith({.status = status});
        const auto updated = await(store.updateAlbum(album));
        return updated.value();
    }

    QString pictureUrl(const QString& name)
    {
        // The qualified name is needed because stored(albumId) hides the base class's function.
        return AlbumTest::stored(albumFolder(QStringLiteral("pictures")) + name, pictureBytes(QSize(40, 30)));
    }

    // The empty deleter leaves the store to the base fixture, which outlives this class's members.
    std::shared_ptr<digital_album::DigitalAlbumRepository> repository = std::make_shared<digital_album::DigitalAlbumRepositoryImpl>(
        std::shared_ptr<digital_album::DigitalAlbumRemoteDatasource>(&store, [](auto*) {}));
    // Declared after repository, since members are initialised in that order.
    std::shared_ptr<digital_album::DigitalAlbumBloc> bloc = std::make_shared<digital_album::DigitalAlbumBloc>(
        repository, std::make_shared<digital_album::CreateDigitalAlbumUsecase>(repository), std::make_shared<digital_album::GetDigitalAlbumUsecase>(),
        std::make_shared<digital_album::AddPageToAlbumUsecase>(repository), std::make_shared<digital_album::GenerateDigitalAlbumUsecase>(repository),
        std::make_shared<digital_album::ShareDigitalAlbumUsecase>(repository));
    VirtualClock clock;
    std::unique_ptr<QWidget> window;
    // Null until showPage. TearDown does not touch it, so a test may delete the page early.
    Page* page = nullptr;
    QTemporaryDir files;
};

} // namespace kv::test
