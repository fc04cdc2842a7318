// The export dialog of the picked panel, driven as a user would, over the real container, store
// and folder picker.
#include "features/photo_selection/presentation/widgets/customer_picked_files_section.h"
#include "features/photo_selection/presentation/widgets/export_setup_dialog.h"
#include "file_dialog_player.h"
#include "photo_selection_page_fixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace kv::test {
namespace {

using ps::ExportSetupDialog;
using Content = ExportSetupDialog::Content;

// Drives the export dialog through its buttons and checks three things: what it shows, which
// states the bloc emits, and what lands on disk. Tests begin with openWithOnePick, which sets
// projectId and page and must run before anything else touches them. Results arrive
// asynchronously, so the tests wait for the state or the dialog to change before they look at it.
// Where nothing should happen, they let the bloc settle and compare the number of states seen.
class ExportSetupDialogTest : public PhotoSelectionPageTest {
protected:
    // A project with one picked photo in its folder; the tab shown and the dialog opened.
    ExportSetupDialog* openWithOnePick()
    {
        projectId = uniqueId();
        const QString photo = projectFile(projectId, QStringLiteral("p.jpg"), "picked bytes");
        // The raw and the remote file share the id "p", and the remote one carries status "C",
        // which makes the photo a picked one.
        page = showPage(projectId, {rawFile(QStringLiteral("p"), QStringLiteral("p.jpg"), photo)},
            {remoteFile(QStringLiteral("p"), QStringLiteral("p.jpg"), QStringLiteral("http://127.0.0.1/p"), QStringLiteral("C"))});
        EXPECT_TRUE(waitForData(projectId));
        page->pickedSection()->exportButton()->click();
        // Null when the click opened no dialog, so callers assert on it before use.
        return window->findChild<ExportSetupDialog*>();
    }
    static QStringList labels(const ExportSetupDialog* dialog)
    {
        return {dialog->leftButton()->text(), dialog->rightButton()->text()};
    }
    // Chooses the folder through the dialog's folder button and the platform picker.
    void chooseThroughPicker(ExportSetupDialog* dialog, const QString& folder)
    {
        QDir().mkpath(folder);
        // The picker's handler is set before the click that brings the picker up. It takes the
        // folder by value.
        whenFileDialogShows([folder](QFileDialog* picker) { chooseFolder(picker, folder); });
        dialog->folderButton()->click();
        // This waits for the bloc's state, not for the dialog's text, so a test that reads the
        // folder field waits for that separately.
        EXPECT_TRUE(waitFor([&] { return lastData()->project.exportFolderPath() == folder; }));
    }
    // The unique part gives a new path on each call, so files from another export cannot satisfy a
    // check. The folder is not created here.
    static QString freshFolder() { return QDir::home().filePath(QStringLiteral("exports/") + uniqueId(QStringLiteral("x"))); }

    QString projectId;
    ps::PhotoSelectionPage* page = nullptr;
};

// Takes one dialog through form, spinner, result, form and a second result, then opens another
// dialog on the same state.
TEST_F(ExportSetupDialogTest, ExportsThenOffersToExportAgainWithTheFolderKept)
{
    ExportSetupDialog* dialog = openWithOnePick();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->content(), Content::Form);
    EXPECT_TRUE(dialog->folderField()->text().isEmpty());
    EXPECT_EQ(dialog->folderField()->placeholderText(), QStringLiteral("Choose a folder"));
    EXPECT_EQ(labels(dialog), QStringList({"Cancel", "Export"}));

    const QString folder = freshFolder();
    chooseThroughPicker(dialog, folder);
    ASSERT_TRUE(waitFor([&] { return dialog->folderField()->text() == folder; }));

    // While the copy runs the dialog shows the spinner and "Export" cannot send a second one.
    std::vector<std::pair<Content, bool>> whileExporting;
    // Declared after the vector, so it is destroyed first and the vector the listener writes to is
    // still there.
    QObject watcher;
    core::blocListener(*bloc, &watcher, [&](const ps::PhotoSelectionState& state) {
        const auto* data = std::get_if<ps::PhotoSelectionData>(&state);
        // Content and button are read at the moment the exporting state arrives, because the
        // spinner may be gone by the time a later wait looks.
        if (data && data->exporting)
            whileExporting.emplace_back(dialog->content(), dialog->rightButton()->isEnabled());
    });
    dialog->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Result; }));
    // Exactly one entry is expected: one exporting state, with the spinner already up and the
    // button already disabled.
    EXPECT_EQ(whileExporting, (std::vector<std::pair<Content, bool>>{{Content::Exporting, false}}));
    EXPECT_EQ(dialog->resultText(), QStringLiteral("Export success: true"));
    EXPECT_EQ(labels(dialog), QStringList({"Close", "Export again"}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/p.jpg")), QByteArray("picked bytes"));

    dialog->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Form; }));
    EXPECT_EQ(dialog->folderField()->text(), folder);
    EXPECT_EQ(labels(dialog), QStringList({"Cancel", "Export"}));
    // Going back to the form clears the result in the state as well, which lets the next wait for
    // a result mean the second export.
    EXPECT_FALSE(lastData()->exportSuccess.has_value());

    // "Close" after a success closes the dialog; a new one shows the folder chosen before.
    dialog->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Result; }));
    // The pointer turns null only when the dialog is destroyed, so the wait proves more than
    // hiding, and the search below cannot find the old dialog.
    QPointer<ExportSetupDialog> closing(dialog);
    dialog->leftButton()->click();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
    page->pickedSection()->exportButton()->click();
    dialog = window->findChild<ExportSetupDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->content(), Content::Result); // the latest state still carries the result
    EXPECT_EQ(dialog->folderField()->text(), folder);
}

TEST_F(ExportSetupDialogTest, ExportWithoutAFolderCancelAndAClickOutsideSendNothing)
{
    ExportSetupDialog* dialog = openWithOnePick();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(settle());
    // Counted after settling, so states still arriving from the opening are not taken for an
    // effect of the clicks.
    const size_t before = seen.size();

    dialog->rightButton()->click();
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4)); // on the barrier, outside the panel
    ASSERT_TRUE(settle());
    EXPECT_EQ(seen.size(), before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->content(), Content::Form);

    QPointer<ExportSetupDialog> closing(dialog);
    dialog->leftButton()->click();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(seen.size(), before);
}

// The dialog is closed while its folder picker is still open, and the choice made afterwards must
// not reach the project.
TEST_F(ExportSetupDialogTest, AFolderChosenAfterTheDialogClosedGoesNowhere)
{
    ExportSetupDialog* dialog = openWithOnePick();
    ASSERT_NE(dialog, nullptr);
    const QString folder = freshFolder();
    QDir().mkpath(folder);
    QPointer<ExportSetupDialog> closing(dialog);
    // Cancel comes first and the choice second, within one handler. The captures are references to
    // locals, which stay alive through the waits below.
    whenFileDialogShows([&](QFileDialog* picker) {
        closing->leftButton()->click();
        chooseFolder(picker, folder);
    });
    dialog->folderButton()->click();
    ASSERT_TRUE(waitFor([&] { return closing.isNull(); }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(lastData()->project.exportFolderPath().isEmpty());
}

TEST_F(ExportSetupDialogTest, AFailedExportSaysFalseAndOffersExportAgain)
{
    ExportSetupDialog* dialog = openWithOnePick();
    ASSERT_NE(dialog, nullptr);
    // A folder that cannot be made: a file stands where its parent should be.
    const QString blocker = writeFile(QStringLiteral("blocker-") + projectId, "file");
    // Sent straight to the bloc, since the picker helper would first try to create the folder.
    // With a file at blocker, the path blocker/out cannot be made.
    bloc->add(ps::SetExportPath{blocker + QStringLiteral("/out")});
    ASSERT_TRUE(waitFor([&] { return !dialog->folderField()->text().isEmpty(); }));

    dialog->rightButton()->click();
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Result; }));
    EXPECT_EQ(dialog->resultText(), QStringLiteral("Export success: false"));
    // A failure keeps the form's labels although the content is Result; "Close" and "Export again"
    // belong to success.
    EXPECT_EQ(labels(dialog), QStringList({"Cancel", "Export"}));

    const size_t before = seen.size();
    dialog->rightButton()->click(); // tries the same folder again
    // The state already holds false from the first try, so the result alone would end this wait at
    // once. The higher count shows that something new was emitted.
    ASSERT_TRUE(waitFor([&] { return seen.size() > before && lastData() && lastData()->exportSuccess.has_value(); }));
    EXPECT_EQ(lastData()->exportSuccess, false);
}

TEST_F(ExportSetupDialogTest, ShowsOnlyASpinnerUntilThereIsAProject)
{
    ExportSetupDialog* dialog = openWithOnePick();
    ASSERT_NE(dialog, nullptr);
    Gate read;
    // The gate is registered before the project is started again, so that the read is held and the
    // waiting content can be observed.
    repository->readGates.insert(projectId, &read);
    bloc->add(ps::Started{projectId});
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Waiting; }));
    EXPECT_FALSE(dialog->leftButton()->isVisible());
    read.open();
    // The same dialog object recovers once the read is let through; it is not opened again.
    ASSERT_TRUE(waitFor([&] { return dialog->content() == Content::Form; }));
    EXPECT_TRUE(dialog->leftButton()->isVisible());
}

} // namespace
} // namespace kv::test
