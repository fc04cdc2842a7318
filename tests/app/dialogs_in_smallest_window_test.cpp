// Every dialog of the app in the smallest window the app allows: the panel stays inside the
// window, and every button keeps the height it has in a roomy window and can be reached.
#include "app_routes/kavisto.h"
#include "container/injection_container.h"
#include "core/cloud/cloud_app.h"
#include "core/di/service_locator.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialog_overlay.h"
#include "features/authentication/presentation/bloc/authentication_bloc.h"
#include "features/authentication/presentation/widgets/forgot_password_dialog.h"
#include "features/digital_album/presentation/pages/digital_album_page.h"
#include "features/digital_album/presentation/widgets/upload_progress_dialog.h"
#include "features/home/presentation/widgets/new_project_dialog.h"
#include "features/home/presentation/widgets/rename_project_dialog.h"
#include "features/photo_selection/presentation/widgets/export_setup_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/album_handover_dialog.h"
#include "features/photo_selection/presentation/widgets/handover/distribution_handover_dialog.h"
#include "features/portfolio/presentation/sections/gallery_item_editor_dialog.h"
#include "features/portfolio/presentation/sections/project_dialog.h"
#include "features/portfolio/presentation/widgets/delete_portfolio_dialog.h"

#include "test_await.h"
#include "test_engine.h"
#include "test_wait.h"

#include <QAbstractButton>
#include <QMap>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <functional>

using namespace kv;

namespace {

home::ProjectEntity someProject()
{
    return home::ProjectEntity(core::ProjectModel(QStringLiteral("p1"), QStringLiteral("Smith and Jones wedding"), QString(),
                                                  core::DateTime::now(), core::DateTime::now()));
}

// An album without photos, complete enough for each album dialog; the status is left to the caller
// because the actions below are tried on draft or ready albums. The PDF address names the local
// machine, so no outside server is involved.
digital_album::DigitalAlbumEntity someAlbum(digital_album::AlbumStatus status)
{
    return digital_album::DigitalAlbumEntity{.id = QStringLiteral("a1"),
                                             .projectId = QStringLiteral("p1"),
                                             .name = QStringLiteral("Wedding day"),
                                             .description = QStringLiteral("The ceremony, the portraits and the party"),
                                             .pages = digital_album::makePages({}),
                                             .pdfUrl = QStringLiteral("http://127.0.0.1:1/album.pdf"),
                                             .status = status,
                                             .createdAt = core::DateTime::now(),
                                             .updatedAt = core::DateTime::now()};
}

// The album tab, unseen, opens its dialogs over the window.
digital_album::DigitalAlbumPage* albumPage(QWidget* anchor)
{
    // The anchor becomes the parent and so owns the page, which lives on after this function and
    // goes when the anchor is destroyed.
    auto* page = new digital_album::DigitalAlbumPage(someProject(), anchor);
    page->hide();
    return page;
}

// One dialog and the way to open it. The name becomes part of the test's name, so it must be
// unique and made of letters and digits only. The anchor is the page the router shows at that
// moment.
struct DialogCase {
    const char* name;
    std::function<void(QWidget* anchor)> open;
};

// A new dialog is covered by adding an entry here. Each entry takes the dialog's own way in where
// there is one, such as showOver or the album page's action handler, so the dialog is built with
// the content it has in use.
const DialogCase kDialogs[] = {
    {"NewProject", [](QWidget* a) { home::NewProjectDialog::showOver(a); }},
    {"RenameProject", [](QWidget* a) { home::RenameProjectDialog::showOver(a, someProject(), 0); }},
    {"ResetPassword", [](QWidget* a) { auth::ForgotPasswordDialog::showOver(core::sl.get<auth::AuthenticationBloc>(), a); }},
    {"CreateAlbum", [](QWidget* a) { albumPage(a)->showCreateAlbumDialog(); }},
    {"AlbumDetails",
     [](QWidget* a) { albumPage(a)->handleAlbumAction(QStringLiteral("view"), someAlbum(digital_album::AlbumStatus::ready)); }},
    {"GenerateAlbum",
     [](QWidget* a) { albumPage(a)->handleAlbumAction(QStringLiteral("generate"), someAlbum(digital_album::AlbumStatus::draft)); }},
    {"RegenerateAlbum",
     [](QWidget* a) { albumPage(a)->handleAlbumAction(QStringLiteral("regenerate"), someAlbum(digital_album::AlbumStatus::ready)); }},
    {"DeleteAlbum",
     [](QWidget* a) { albumPage(a)->handleAlbumAction(QStringLiteral("delete"), someAlbum(digital_album::AlbumStatus::draft)); }},
    {"AddPages", [](QWidget* a) { albumPage(a)->showAddPagesDialog(someAlbum(digital_album::AlbumStatus::draft)); }},
    {"UploadProgress", [](QWidget* a) { (new digital_album::UploadProgressDialog(a))->open(); }},
    {"DeletePortfolio",
     [](QWidget* a) {
         // Only the id and the name are filled in; the other fields keep their defaults.
         portfolio::PortfolioEntity portfolio;
         portfolio.id = QStringLiteral("f1");
         portfolio.name = QStringLiteral("Studio portfolio");
         portfolio::DeletePortfolioDialog::showOver(a, portfolio);
     }},
    {"PortfolioProject", [](QWidget* a) { (new portfolio::ProjectDialog(a, std::nullopt, QStringLiteral("f1")))->open(); }},
    {"EditGalleryPhoto",
     [](QWidget* a) {
         (new portfolio::GalleryItemEditorDialog(a, portfolio::PortfolioGalleryItem{}, {QStringLiteral("Weddings")}))->open();
     }},
    {"ExportSetup", [](QWidget* a) { photo_selection::ExportSetupDialog::showOver(a); }},
    {"AlbumHandOver", [](QWidget* a) { photo_selection::handover::AlbumHandOverDialog::open(a, QStringLiteral("p1")); }},
    {"DistributionHandOver", [](QWidget* a) { photo_selection::handover::DistributionHandOverDialog::open(a); }},
};

class DialogsInTheSmallestWindow : public ::testing::TestWithParam<DialogCase> {
protected:
    // Runs for each dialog anew. The engine and the cloud app come first, then the service locator
    // is emptied before container::init registers into it, so nothing registered for the previous
    // dialog is left when the window is built.
    void SetUp() override
    {
        test::TestEngine::shared();
        test::await(cloud::CloudApp::initializeApp(cloud::CloudOptions::fromDeploymentSettings()));
        core::sl.reset();
        container::init();
        core::AppRouter::resetForTests();
    }
    void TearDown() override
    {
        core::AppRouter::resetForTests();
        core::sl.reset();
    }
};

// `widget`'s rectangle in `outer`'s coordinates.
QRect rectIn(const QWidget* widget, const QWidget* outer)
{
    // mapTo needs outer to be an ancestor of widget, which holds for a dialog panel and its
    // buttons inside the root window.
    return QRect(widget->mapTo(outer, QPoint(0, 0)), widget->size());
}

// Opens the dialog in a window of that size; answers it once it shows.
core::DialogOverlay* openIn(core::Kavisto& root, QSize size, const DialogCase& dialogCase)
{
    // The size is set before the window is shown, so the dialog is laid out for that size from the
    // start.
    root.resize(size);
    root.show();
    dialogCase.open(core::AppRouter::router().currentPage());
    core::DialogOverlay* dialog = nullptr;
    const bool shown = test::waitFor([&] {
        // Overlays that exist but are hidden are passed over; if several are visible, the last one
        // found is kept.
        for (core::DialogOverlay* open : root.findChildren<core::DialogOverlay*>())
            dialog = open->isVisible() ? open : dialog;
        return dialog != nullptr;
    });
    // Settling lets the layout finish, so that heights and positions read afterwards are final. A
    // dialog that does not show in time, or a window that does not settle, gives null, which
    // callers must check.
    return shown && test::settle() ? dialog : nullptr;
}

// The visible buttons with a label in the dialog, by label.
QMap<QString, QAbstractButton*> buttonsOf(const core::DialogOverlay* dialog)
{
    // Icon buttons without text are left out, as there is no label to match them by between two
    // windows. Of two buttons with the same label only the last one found is kept.
    QMap<QString, QAbstractButton*> buttons;
    for (QAbstractButton* button : dialog->panel()->findChildren<QAbstractButton*>()) {
        // Visibility is asked relative to the panel, so a button scrolled out of view still counts
        // while one hidden on purpose does not.
        if (button->isVisibleTo(dialog->panel()) && !button->text().isEmpty())
            buttons.insert(button->text(), button);
    }
    return buttons;
}

// Opens the same dialog twice, first in a roomy window to learn each button's natural height, then
// in the smallest one to compare. Heights are matched by label, so no fixed pixel values are
// needed and a change of theme does not break the test.
TEST_P(DialogsInTheSmallestWindow, KeepTheirButtonsWhole)
{
    // The heights the buttons take where the window leaves room for everything.
    QMap<QString, int> roomy;
    {
        // This window and its buttons are gone at the end of the block, which is why only labels
        // and heights are kept from it.
        core::Kavisto root;
        core::DialogOverlay* dialog = openIn(root, QSize(1440, 900), GetParam());
        ASSERT_TRUE(dialog);
        for (QAbstractButton* button : buttonsOf(dialog))
            roomy.insert(button->text(), button->height());
    }
    // Sends the router back to its start, so that the second window does not begin from the first
    // one's route.
    core::AppRouter::resetForTests();

    core::Kavisto root;
    core::DialogOverlay* dialog = openIn(root, core::AppSizes::minimumWindow, GetParam());
    ASSERT_TRUE(dialog);
    // A window can refuse a size below what its content demands; the checks below would then
    // measure a larger window than intended.
    ASSERT_EQ(root.size(), core::AppSizes::minimumWindow);
    const QRect panel = rectIn(dialog->panel(), &root);
    EXPECT_TRUE(root.rect().contains(panel)) << "the panel " << panel.height() << " px high leaves the window";
    const QMap<QString, QAbstractButton*> buttons = buttonsOf(dialog);
    // Catches a button that is missing in the small window. It also guards the height check,
    // because roomy.value gives 0 for an unknown label and any height would pass.
    EXPECT_EQ(buttons.keys(), roomy.keys());
    for (QAbstractButton* button : buttons) {
        const std::string what = "'" + button->text().toStdString() + "'";
        EXPECT_GE(button->height(), roomy.value(button->text())) << what << " is squashed";
        // Pinned below the content, or scrolled to.
        if (dialog->contentScroll()->widget()->isAncestorOf(button))
            dialog->contentScroll()->ensureWidgetVisible(button);
        // Taken after the scrolling, since that moves the button. A pinned button is not scrolled
        // and must already lie within the panel.
        EXPECT_TRUE(panel.contains(rectIn(button, &root))) << what << " lies outside the panel";
    }
}

// The names come from the table, as in
// Dialogs/DialogsInTheSmallestWindow.KeepTheirButtonsWhole/NewProject, so a single dialog can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogsInTheSmallestWindow, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

} // namespace
