// The photo-selection tab shown in a window of the test's own, under a provider of the test's
// container, over the real store.
#pragma once

#include "core/bloc/bloc_provider.h"
#include "features/photo_selection/presentation/pages/photo_selection_page.h"
#include "features/photo_selection/presentation/widgets/file_tile_grid.h"
#include "photo_selection_bloc_fixture.h"
#include "test_window.h"

#include <QVBoxLayout>

namespace kv::test {

class PhotoSelectionPageTest : public PhotoSelectionBlocTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the window is built around `bloc`.
        PhotoSelectionBlocTest::SetUp();
        window = windowProviding(bloc);
    }
    void TearDown() override
    {
        // The window and the pages in it go before the base tears down, so no widget outlives the
        // bloc it listens to.
        window.reset();
        PhotoSelectionBlocTest::TearDown();
    }

    // Writes the document under `projectId` and shows the tab of that project.
    ps::PhotoSelectionPage* showPage(const QString& projectId, const LocalObjectList& raw = {},
        const RemoteObjectList& remote = {}, const QString& pin = QStringLiteral("123456"), int width = 1200)
    {
        writeDocument(projectId,
            cloud::Fields{{QStringLiteral("id"), projectId}, {QStringLiteral("name"), QStringLiteral("Wedding")},
                {QStringLiteral("pin"), pin}, {QStringLiteral("rawFiles"), mapsOf(raw)},
                {QStringLiteral("remoteFiles"), mapsOf(remote)}});
        return showPageOnly(projectId, width);
    }
    ps::PhotoSelectionPage* showPageOnly(const QString& projectId, int width = 1200)
    {
        // The entity says "Renamed" while showPage stores "Wedding", which lets a test tell which
        // name the page displays. The window is the page's parent and deletes it, unless a test
        // deletes it sooner.
        auto* page = new ps::PhotoSelectionPage(home::ProjectEntity(projectId, QStringLiteral("Renamed"), QString(),
                                                core::DateTime::now(), core::DateTime::now()),
            window.get());
        window->layout()->addWidget(page);
        window->resize(width, 800);
        window->show();
        return page;
    }
    bool waitForData(const QString& projectId)
    {
        // The null check comes first, as there may be no data yet. Comparing ids keeps data left
        // from an earlier project from ending the wait.
        return waitFor([&] { return lastData() && lastData()->project.id() == projectId; });
    }
    static QPoint centreOfRow(ps::FileTileGrid* grid, int row)
    {
        // In viewport coordinates, as the mouse helpers expect; meaningful once the row has been
        // laid out.
        return grid->visualRect(grid->model()->index(row, 0)).center();
    }

    std::unique_ptr<QWidget> window;
};

} // namespace kv::test
