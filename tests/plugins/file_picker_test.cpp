// The pickers answer what the user chose, and nothing when the user cancels.
#include "core/platform/file_picker_client.h"
#include "core/platform/platform_channels.h"
#include "file_dialog_player.h"
#include "test_await.h"
#include "test_engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>


using kv::app::FilePickerClient;
using kv::test::await;

namespace {

using kv::test::typeIntoFileDialog;
using kv::test::whenFileDialogShows;

// Each test gets its own temporary folder, removed with the fixture. A dialog's answer is set up
// before the picker is called, because the await that follows ends only once the dialog has been
// answered.
class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kv::test::TestEngine::shared();
        // A fatal failure here or in the loop makes Google Test skip the test body, so no test
        // runs without its files.
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.jpg", "B.JPG", "notes.txt"}) {
            QFile file(folder.filePath(name));
            // Opening for writing is enough to create the file; the names matter to the tests, the
            // content does not.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QTemporaryDir folder;
};

TEST_F(FilePickerTest, CancellingEitherPickerAnswersNothing)
{
    whenFileDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(await(FilePickerClient::pickFiles({"jpg", "jpeg", "png", "webp"})).isEmpty());

    // Closing the window has to count as cancelling just as rejecting does. The two pickers say it
    // differently: an empty list for files, no value for a directory.
    whenFileDialogShows([](QFileDialog* dialog) { dialog->close(); });
    EXPECT_EQ(await(FilePickerClient::pickDirectory()), std::nullopt);
}

TEST_F(FilePickerTest, AnswersTheChosenFilesAndOffersBothCasesOfEachExtension)
{
    QStringList filters;
    QFileDialog::FileMode mode{};
    whenFileDialogShows([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        // The bare names typed next are looked up in this directory.
        dialog->setDirectory(folder.path());
        typeIntoFileDialog(dialog, R"("a.jpg" "B.JPG")");
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // through the base still reaches the override.
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept checks the choice
    });
    // One extension comes without a dot and one with it; both must end up as patterns such as
    // *.jpg and *.png, together in a single filter.
    const QStringList picked = await(FilePickerClient::pickFiles({"jpg", ".png"}, "Import Files"));
    EXPECT_EQ(picked, (QStringList{folder.filePath("a.jpg"), folder.filePath("B.JPG")}));
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    ASSERT_EQ(filters.size(), 1);
    for (const char* pattern : {"*.jpg", "*.JPG", "*.png", "*.PNG"})
        EXPECT_TRUE(filters.first().contains(pattern)) << pattern;
}

TEST_F(FilePickerTest, AnswersTheChosenFolder)
{
    QDir(folder.path()).mkdir("shoot");
    whenFileDialogShows([&](QFileDialog* dialog) {
        dialog->setDirectory(folder.path());
        typeIntoFileDialog(dialog, folder.filePath("shoot"));
        static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept checks the choice
    });
    EXPECT_EQ(await(FilePickerClient::pickDirectory()), folder.filePath("shoot"));
}

TEST_F(FilePickerTest, FileSelectorAnswersNullWhenCancelled)
{
    for (const char* method : {"openFile", "openFiles", "getDirectoryPath", "getSavePath"}) {
        SCOPED_TRACE(method);
        whenFileDialogShows([](QFileDialog* dialog) { dialog->reject(); });
        EXPECT_TRUE(await(kv::app::invokeMethod("kavisto/file_selector", method)).isNull());
    }
}

TEST_F(FilePickerTest, RefusesExtensionsThatWouldBreakTheFilter)
{
    // In a Qt filter such as "Images (*.jpg *.png)" a parenthesis ends the list and a space starts
    // another pattern, so "j pg" would be read as two.
    for (const char* extension : {"jpg)", "*", "j pg", "", "../x"}) {
        SCOPED_TRACE(extension);
        try {
            await(FilePickerClient::pickFiles({QString::fromUtf8(extension)}));
            ADD_FAILURE() << "accepted";
        } catch (const kv::app::PlatformException& error) {
            EXPECT_EQ(error.code(), "invalid-argument");
        }
    }
}

} // namespace
